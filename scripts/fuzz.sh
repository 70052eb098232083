#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; targets in fuzz/) and runs each target for a
# number of seconds. Corpora and crash files go to build/fuzz/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default 60 s, all targets)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true

bash scripts/deps.sh
# The data comes from a generator built for this machine without sanitizers.
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target assetgen >/dev/null
cmake --preset fuzz -DORVAE_HOST_ASSETGEN="$PWD/build/release/tools/assetgen/assetgen" >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

out=build/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

status=0
for t in "${targets[@]}"; do
  name=${t%_fuzz}_fuzz
  corpus=$out/$name.corpus crashes=$out/$name.crashes
  mkdir -p "$corpus" "$crashes"
  case $name in
    # Real pictures give the reader a start past its header checks.
    bmp_reader_fuzz) cp -f "$out"/generated/win/overlay129.bmp "$out"/generated/win/logo110.bmp "$corpus"/ ;;
  esac
  echo "== running $name for $seconds s (log: $out/$name.log)"
  rc=0
  "$out/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$crashes/" \
    "$corpus" >"$out/$name.log" 2>&1 || rc=$?
  grep -E '^(#[0-9]+.*(DONE|pulse)|stat::|==[0-9]+==|SUMMARY)' "$out/$name.log" | tail -n 12 || true
  if [ $rc -ne 0 ]; then
    echo "fuzz: $name FAILED (exit $rc); see $out/$name.log and $crashes/" >&2
    status=1
  else
    echo "fuzz: $name ok"
  fi
done
exit $status
