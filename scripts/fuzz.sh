#!/usr/bin/env bash
# Builds every fuzz/*_fuzz.cpp with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs each for a number of seconds.
# The sources a target needs are named on its first line:
#   // sources: src/a.cpp src/b.cpp
# and an optional second line names seed files (globs, from the top folder)
# copied into the corpus when they exist:
#   // seeds: build/*/generated/win/*.bmp
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default 60 s, all targets)
# Builds, corpora and crash files go to build/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
out=build/fuzz
mkdir -p "$out"

cxx=${CXX_FUZZ:-clang++-14}
command -v "$cxx" >/dev/null || cxx=clang++
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -Isrc -I"$out/generated")

targets=()
if [ $# -gt 0 ]; then
  for t in "$@"; do targets+=("fuzz/${t%_fuzz}_fuzz.cpp"); done
else
  for f in fuzz/*_fuzz.cpp; do targets+=("$f"); done
fi

status=0
for src in "${targets[@]}"; do
  name=$(basename "$src" .cpp)
  deps=$(sed -n '1s|^// sources:||p' "$src")
  if [ -z "$deps" ]; then
    echo "fuzz: $src does not name its sources on its first line ('// sources: ...')" >&2
    status=1
    continue
  fi
  echo "== building $name"
  # shellcheck disable=SC2086
  "$cxx" "${flags[@]}" "$src" $deps -o "$out/$name"
  mkdir -p "$out/$name.corpus" "$out/$name.crashes"
  seeds=$(sed -n '2s|^// seeds:||p' "$src")
  if [ -n "$seeds" ]; then
    shopt -s nullglob
    # shellcheck disable=SC2086
    for s in $seeds; do cp -f "$s" "$out/$name.corpus/seed-$(basename "$s")"; done
    shopt -u nullglob
  fi
  echo "== running $name for $seconds s (log: $out/$name.log)"
  rc=0
  "$out/$name" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/$name.crashes/" \
    "$out/$name.corpus" >"$out/$name.log" 2>&1 || rc=$?
  grep -E '^(#[0-9]+.*(DONE|pulse)|stat::|==[0-9]+==|SUMMARY)' "$out/$name.log" | tail -n 12 || true
  if [ $rc -ne 0 ]; then
    echo "fuzz: $name FAILED (exit $rc); see $out/$name.log and $out/$name.crashes/" >&2
    status=1
  else
    echo "fuzz: $name ok"
  fi
done
exit $status
