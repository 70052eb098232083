#!/usr/bin/env bash
# Frames nobody can see are not drawn: the window wholly covered by another
# or unmapped, the program presents nothing, and it draws again at once when
# the window shows again. Frames are counted at the buffer swaps.
source "$(dirname "$0")/lib.sh"
use_own_display
cc -O2 -shared -fPIC -o "$work/swap_count.so" "$(dirname "$0")/../../../../bench/x11_swap_count.c" -ldl

LD_PRELOAD="$work/swap_count.so" SWAP_COUNT_DIR="$work" start_orvae window -window -no-logo
pid=$last_pid
wait_for_scene 960x720+160+0 || true
wid=$(xdotool search --sync --limit 1 --name '^Orvae$')

swaps() {
  local count
  read -r count _ <"$work/swaps.$pid" 2>/dev/null || count=0
  echo "$count"
}
# frames_in SECONDS: swaps over that time.
frames_in() {
  local s0
  s0=$(swaps)
  sleep "$1"
  echo $(($(swaps) - s0))
}
# resumes: a swap within 200 ms (ten ticks).
resumes() {
  local s0 i
  s0=$(swaps)
  for i in $(seq 40); do
    [ "$(swaps)" -gt "$s0" ] && return 0
    sleep 0.005
  done
  return 1
}

n=$(frames_in 1)
check "shown, it draws ($n frames in 1 s)" [ "$n" -ge 20 ]

hold_helper cover window 1400 800
helper_line cover
sleep 0.2
n=$(frames_in 1)
check "under a window that covers it all, it draws nothing ($n frames in 1 s)" [ "$n" -eq 0 ]
helper_send cover destroy
check "uncovered, it draws again at once" resumes

xdotool windowunmap --sync "$wid"
sleep 0.2
n=$(frames_in 1)
check "unmapped, it draws nothing ($n frames in 1 s)" [ "$n" -eq 0 ]
xdotool windowmap --sync "$wid"
check "mapped again, it draws again at once" resumes
check "and still runs" alive "$pid"
stop_by_signal "$pid" TERM || fail "it did not stop"
check "nothing on standard error" [ ! -s "$work/window.err" ]
finish
