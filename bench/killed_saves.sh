#!/usr/bin/env bash
# Settings saves killed at random moments, many times: whether any
# temporary outlives them, and whether the file is always whole.
# bench/killed_saves.sh [KILLS] [BUILD_DIR]   (default 500 kills, build/release)
# CI runs the same test with a few dozen (FileStoreTest.SavesKilledMidWay...).
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-500}
build=${2:-build/release}
start=$(date +%s%N)
ORVAE_KILLED_SAVES=$kills "$build/tests/platform_tests" --gtest_brief=1 \
  --gtest_filter=FileStoreTest.SavesKilledMidWayLeaveNoTemporary
echo "killed_saves: $kills kills in $((($(date +%s%N) - start) / 1000000)) ms"
