#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; targets in fuzz/) and runs one campaign per
# target, the targets side by side, then prints a table of executions,
# coverage and findings. Corpora, logs and findings go to build/fuzz/.
#
# Usage: scripts/fuzz.sh [--time SECONDS | --runs COUNT] [--jobs N] [TARGET...]
#   --time S    each target runs S seconds (default 60)
#   --runs N    each target runs N executions (e.g. --runs 10000000)
#   --jobs N    targets at once (default: the number of cores)
#   TARGET      e.g. bmp_reader or bmp_reader_fuzz; default every target
# Exit status 1 when any target has a finding (a crash, a leak, a timeout of
# 10 s or running out of memory).
set -euo pipefail
cd "$(dirname "$0")/.."

limit=(-max_total_time=60)
jobs=$(nproc)
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --time) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) limit=(-runs="$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    [0-9]*) limit=(-max_total_time="$1"); shift ;;  # the old form: seconds first
    *) targets+=("${1%_fuzz}_fuzz"); shift ;;
  esac
done

bash scripts/deps.sh
# The data comes from a generator built for this machine without sanitizers.
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target assetgen >/dev/null
cmake --preset fuzz -DORVAE_HOST_ASSETGEN="$PWD/build/release/tools/assetgen/assetgen" >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null

out=build/fuzz
bin=$out/fuzz
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$bin"/*_fuzz; do targets+=("$(basename "$f")"); done
fi

# Seeds: small files that start the search past the first checks. The BMP
# seeds are made from the generated pictures, a few hundred bytes each.
seed() {
  local name=$1 corpus=$2
  case $name in
    bmp_reader_fuzz) "$bin/bmp_seeds" "$corpus" "$out"/generated/win/*.bmp >/dev/null ;;
    settings_file_fuzz)
      cp -f tests/platform/posix/fixtures/*.reg "$corpus"/
      printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type]\n"Character Type"=dword:00000002\n"Animation Speed"=hex:32,\\\n  00,00,00\n"BG Speed"="ab"\n' \
        >"$corpus/ours.reg" ;;
  esac
}

run() {
  local name=$1
  local corpus=$out/$name.corpus findings=$out/$name.findings log=$out/$name.log
  mkdir -p "$corpus" "$findings"
  seed "$name" "$corpus"
  local dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  touch "$out/$name.started"
  local rc=0
  "$bin/$name" "${limit[@]}" "${dict[@]}" -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" >"$log" 2>&1 || rc=$?
  echo "$rc $(date +%s)" >"$out/$name.rc"
}

for t in "${targets[@]}"; do
  [ -x "$bin/$t" ] || { echo "fuzz: no target $t in $bin" >&2; exit 2; }
done
echo "fuzz: ${#targets[@]} targets, ${limit[*]#-}, $jobs at a time (logs in $out/NAME.log)"
running=0
for t in "${targets[@]}"; do
  if [ $running -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  run "$t" &
  running=$((running + 1))
done
wait

status=0
printf '%-22s %12s %8s %6s %6s %7s %16s %9s  %s\n' target executions exec/s s cov ft corpus findings result
for t in "${targets[@]}"; do
  log=$out/$t.log
  read -r rc ended <"$out/$t.rc"
  runs=$(awk '/^stat::number_of_executed_units:/ { print $2 }' "$log")
  rate=$(awk '/^stat::average_exec_per_sec:/ { print $2 }' "$log")
  # The last status line: coverage (edges), features and the corpus.
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$last")
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last")
  seconds=$((ended - $(stat -c %Y "$out/$t.started")))
  [ -n "$rate" ] || rate=$((${runs:-0} / (seconds > 0 ? seconds : 1)))
  found=$(find "$out/$t.findings" -type f -newer "$out/$t.started" \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  result=ok
  if [ "$found" -gt 0 ] || [ "$rc" != 0 ]; then
    result="FAILED (exit $rc): $(grep -m1 -E '^(==[0-9]+==ERROR|SUMMARY)' "$log" || echo "see $log")"
    status=1
  fi
  printf '%-22s %12s %8s %6s %6s %7s %16s %9s  %s\n' "$t" "${runs:-?}" "${rate:-?}" "$seconds" "${cov:-?}" \
    "${ft:-?}" "${corp:-?}" "$found" "$result"
done
exit $status
