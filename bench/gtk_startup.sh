#!/usr/bin/env bash
# Start-up of the settings window to the first frame of its live preview,
# measured on an Xvfb of its own: bench/gtk_startup.sh [RUNS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
build=${2:-build/release}
state=$(mktemp -d)/xvfb.state
trap 'bash tests/platform/x11/e2e/xvfb_fixture.sh stop "$state"' EXIT
bash tests/platform/x11/e2e/xvfb_fixture.sh start "$state" >/dev/null
DISPLAY=$(sed -n 's/^display=//p' "$state") "$build/tests/platform/gtk/gtk_startup_probe" "$build/src/orvae-settings" "$runs"
