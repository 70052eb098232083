#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the release tree (which
# runs the asset generator), runs all its tests, then builds and runs the unit
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, then cross-builds
# the Windows saver. Warnings are errors in these builds.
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
echo "== sanitizer unit tests"
ctest --preset asan -j "$jobs"

echo "== windows cross build"
cmake --preset windows -DORVAE_WERROR=ON -DORVAE_HOST_ASSETGEN="$assetgen" >/dev/null
cmake --build --preset windows -j "$jobs"
