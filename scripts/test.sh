#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the release tree (which
# runs the asset generator), runs all its tests (the X11 saver's, the settings
# window's and the Debian package's among them, each on an Xvfb of its own)
# and a short soak, then runs the cross-built Windows saver end to end under
# Wine (each test on an Xvfb of its own), the unit tests (and the X11
# end-to-end tests) under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the web page's tests in headless Chromium. Those three trees build
# in the background, at the lowest priority, while the release tests run:
# the tests keep the processor they need and the builds take what is left.
# Warnings are errors in these builds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

jobs=$(nproc)
# The data is the same whoever generates it; the other trees reuse the
# release generator.
assetgen="$PWD/build/release/tools/assetgen/assetgen"

echo "== release build"
cmake --preset release -DORVAE_WERROR=ON >/dev/null
cmake --build --preset release -j "$jobs"

cmake --preset asan -DORVAE_WERROR=ON -DORVAE_HOST_ASSETGEN="$assetgen" >/dev/null
cmake --preset windows -DORVAE_WERROR=ON -DORVAE_HOST_ASSETGEN="$assetgen" \
  -DORVAE_HOST_HEADLESS="$PWD/build/release/src/orvae-headless" >/dev/null
cmake --preset web -DORVAE_WERROR=ON -DORVAE_HOST_ASSETGEN="$assetgen" >/dev/null

# behind NAME COMMAND...: runs COMMAND in the background at the lowest
# priority, in a session of its own (so that it can be ended whole), its
# output in build/NAME.log. A new session is a new scheduling group where
# the kernel groups by session (autogroup), and such a group competes with
# the tests' as an equal whatever its processes' nice: the group itself is
# set to the lowest priority too.
# joined NAME: waits for it, shows its output, and fails when it failed.
declare -A behind_pids
behind() {
  local name=$1
  shift
  nice -n 19 setsid bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null || true; exec "$@"' - "$@" \
    >"build/$name.log" 2>&1 &
  behind_pids[$name]=$!
}
joined() {
  local status=0
  wait "${behind_pids[$1]}" || status=$?
  unset "behind_pids[$1]"
  echo "== $1 (built while the tests before ran)"
  cat "build/$1.log"
  return "$status"
}
# A run that stops early stops the builds it left behind.
trap 'for p in "${behind_pids[@]}"; do kill -- -"$p" 2>/dev/null || true; done' EXIT
behind "sanitizer build" cmake --build --preset asan -j "$jobs"
# Half the jobs: the two builds beside the sanitizer's share the memory.
behind "windows and web builds" bash -c 'cmake --build --preset windows -j "$1" && cmake --build --preset web -j "$1"' \
  - "$(((jobs + 1) / 2))"

echo "== release tests"
ctest --preset release -j "$jobs"
# About a minute on two cores; a long soak is run by hand.
echo "== short soak: 20,000 checked ticks for each character and seed"
SOAK_BUILD=0 scripts/soak.sh 20000

joined "windows and web builds"
echo "== windows end-to-end tests under Wine"
# Each on a display and a copy of the prepared prefix of its own.
ctest --preset windows -j "$jobs"

joined "sanitizer build"
echo "== sanitizer unit tests and X11 end-to-end tests"
ctest --preset asan -j "$jobs"

# Last, with nothing building beside them: some of them time the browser's
# own frames against the real clock.
echo "== web page tests"
ctest --preset web -j "$jobs"
