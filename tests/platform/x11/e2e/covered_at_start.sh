#!/usr/bin/env bash
# A saver covered from its first moments draws nothing: a window mapped
# over it as soon as its own is mapped, and a stack of savers started
# together, each covering the ones below. Frames are counted at the buffer
# swaps, processor time in /proc.
source "$(dirname "$0")/lib.sh"
use_own_display
cc -O2 -shared -fPIC -o "$work/swap_count.so" "$(dirname "$0")/../../../../bench/x11_swap_count.c" -ldl
instances=${COVERED_INSTANCES:-20}

swaps() {  # swaps PID
  local count
  read -r count _ <"$work/swaps.$1" 2>/dev/null || count=0
  echo "$count"
}
# CPU clock ticks (user and system) a process has used.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
hz=$(getconf CLK_TCK)
# Until every PID given has its window mapped (20 s at most).
wait_windows() {
  local want=$1 i
  for ((i = 0; i < 200; ++i)); do
    [ "$(xdotool search --onlyvisible --name '^Orvae$' 2>/dev/null | wc -l)" -ge "$want" ] && return 0
    sleep 0.1
  done
  return 1
}

hold_helper cover cover-next 1400 800
helper_line cover  # watching for the next window
LD_PRELOAD="$work/swap_count.so" SWAP_COUNT_DIR="$work" start_orvae first -window -no-logo
pid=$last_pid
helper_line cover || fail "no cover was mapped"
wait_windows 1 || fail "the saver's window did not show"
# Start-up ends behind the cover; what is measured is the loop after it.
sleep 1.5
s0=$(swaps "$pid")
c0=$(cpu_ticks "$pid")
sleep 2
frames=$(($(swaps "$pid") - s0))
cpu_ms=$((($(cpu_ticks "$pid") - c0) * 1000 / hz / 2))
check "covered as soon as it was mapped, it draws nothing ($frames frames in 2 s)" [ "$frames" -eq 0 ]
check "covered as soon as it was mapped, it uses almost no processor time ($cpu_ms ms a second)" [ "$cpu_ms" -le 30 ]
helper_send cover destroy
s0=$(swaps "$pid")
for i in $(seq 100); do
  [ "$(swaps "$pid")" -gt "$s0" ] && break
  sleep 0.05
done
check "uncovered, it draws" [ "$(swaps "$pid")" -gt "$s0" ]
stop_by_signal "$pid" TERM || fail "it did not stop"

# Savers started together at the same place: the one on top draws, none of
# those it covers.
pids=()
for i in $(seq "$instances"); do
  LD_PRELOAD="$work/swap_count.so" SWAP_COUNT_DIR="$work" start_orvae "stack$i" -window -no-logo
  pids+=("$last_pid")
done
wait_windows "$instances" || fail "not all $instances windows showed"
sleep 2
declare -A s0 c0
for p in "${pids[@]}"; do
  s0[$p]=$(swaps "$p")
  c0[$p]=$(cpu_ticks "$p")
done
sleep 2
# The one on top is the one that drew the most; every other is covered.
declare -A frames cpu
top=
for p in "${pids[@]}"; do
  frames[$p]=$(($(swaps "$p") - ${s0[$p]}))
  cpu[$p]=$((($(cpu_ticks "$p") - ${c0[$p]}) * 1000 / hz / 2))
  if [ -z "$top" ] || [ "${frames[$p]}" -gt "${frames[$top]}" ]; then top=$p; fi
done
drawing=0
covered_ms=0
worst_ms=0
for p in "${pids[@]}"; do
  [ "$p" = "$top" ] && continue
  [ "${frames[$p]}" -gt 0 ] && drawing=$((drawing + 1))
  covered_ms=$((covered_ms + ${cpu[$p]}))
  [ "${cpu[$p]}" -gt "$worst_ms" ] && worst_ms=${cpu[$p]}
done
check "$instances stacked savers: the top one draws (${frames[$top]} frames in 2 s)" [ "${frames[$top]}" -ge 20 ]
check "$instances stacked savers: none of the covered ones draws ($drawing drew in 2 s)" [ "$drawing" -eq 0 ]
check "the covered ones use almost no processor time ($covered_ms ms a second together, $worst_ms the most)" \
  [ "$worst_ms" -le 30 ]
for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
for p in "${pids[@]}"; do wait_exit "$p" 10 || fail "saver $p did not stop"; done
finish
