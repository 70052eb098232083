#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over every source of the release
# tree. Usage: scripts/tidy.sh [FILE-REGEX]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target orvae_generate >/dev/null
runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14)
"$runner" -p build/release -quiet "${1:-$PWD/(src|tools|tests|bench)/}"
