#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the release tree (which
# runs the asset generator), runs all its tests (the X11 saver's, the settings
# window's and the Debian package's among them, each on an Xvfb of its own),
# then builds and runs the unit tests (and the X11 end-to-end tests) under
# AddressSanitizer and UndefinedBehaviorSanitizer, then cross-builds the
# Windows saver and runs it end to end under Wine on an Xvfb of its own, then
# builds the web page and runs its tests in headless Chromium. Warnings are
# errors in these builds.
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
echo "== release tests"
ctest --preset release -j "$jobs"
# About a minute on two cores; a long soak is run by hand.
echo "== short soak: 20,000 checked ticks for each character and seed"
SOAK_BUILD=0 scripts/soak.sh 20000

echo "== sanitizer build"
cmake --preset asan -DORVAE_WERROR=ON -DORVAE_HOST_ASSETGEN="$assetgen" >/dev/null
cmake --build --preset asan -j "$jobs"
echo "== sanitizer unit tests and X11 end-to-end tests"
ctest --preset asan -j "$jobs"

echo "== windows cross build"
cmake --preset windows -DORVAE_WERROR=ON -DORVAE_HOST_ASSETGEN="$assetgen" \
  -DORVAE_HOST_HEADLESS="$PWD/build/release/src/orvae-headless" >/dev/null
cmake --build --preset windows -j "$jobs"
echo "== windows end-to-end tests under Wine"
# Each on a display and a copy of the prepared prefix of its own.
ctest --preset windows -j "$jobs"

echo "== web page build and tests"
cmake --preset web -DORVAE_WERROR=ON -DORVAE_HOST_ASSETGEN="$assetgen" >/dev/null
cmake --build --preset web -j "$jobs"
ctest --preset web -j "$jobs"
