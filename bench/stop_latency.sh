#!/usr/bin/env bash
# How fast the X11 saver ends on a stop signal, on a working display and on
# ones that stop answering, against the 100 ms goal. Run it on a quiet
# machine: the e2e tests judge the same stops with a generous limit, since
# other work on a loaded machine can delay any process by that much.
# bench/stop_latency.sh [ROUNDS] [BUILD_DIR]   (default 5 rounds, build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
build=${2:-build/release}
failed=0
for ((i = 1; i <= rounds; ++i)); do
  SIGNAL_EXIT_LIMIT_MS=100 ctest --test-dir "$build" -R '^x11\.(signals|hostile_display)$' \
    -V >"${TMPDIR:-/tmp}/stop_latency.$$" 2>&1 || failed=$((failed + 1))
  grep -o 'SIG[A-Z]*: ended in [0-9]* ms' "${TMPDIR:-/tmp}/stop_latency.$$" || true
done
rm -f "${TMPDIR:-/tmp}/stop_latency.$$"
echo "stop_latency: $rounds rounds, $failed with a stop over 100 ms"
