#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the release tree (which
# runs the asset generator), runs all its tests, then builds and runs the unit
# tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

jobs=$(nproc)

echo "== release build"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
echo "== release tests"
ctest --preset release -j "$jobs"

echo "== sanitizer build"
# The data is the same whoever generates it; reuse the release generator.
cmake --preset asan -DORVAE_HOST_ASSETGEN="$PWD/build/release/tools/assetgen/assetgen" >/dev/null
cmake --build --preset asan -j "$jobs"
echo "== sanitizer unit tests"
ctest --preset asan -j "$jobs"
