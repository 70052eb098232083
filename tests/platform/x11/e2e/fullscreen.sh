#!/usr/bin/env bash
# -fullscreen on two monitors: the scene on the primary one, the other
# black (overlapping ones are one monitor, the scene over all of it), the pointer hidden; a 3-pixel movement leaves it running, 10
# pixels, a key or a button end it with status 0.
source "$(dirname "$0")/lib.sh"
use_own_display

# Something that is not black beneath, so that a black cover shows.
hold_helper win window 1280 720
helper_line win
# Two monitors side by side, the right one primary.
hold_helper monitors monitors 0,0,640,720 640,0,640,720,1
monitors_pid=$last_pid
helper_line monitors
left=640x720+0+0
right=640x720+640+0

cursor_before=$("$HELPER" cursor)
xdotool mousemove 320 360
start_orvae fs -fullscreen
pid=$last_pid
wait_for_scene $right || true
shot "$work/a.png"
check "the scene is on the primary monitor" shows_scene "$work/a.png" $right
check "the other monitor is black" is_black "$work/a.png" $left
check "the pointer is hidden" [ "$("$HELPER" cursor)" -eq 0 ]
check "(it was visible before)" [ "$cursor_before" -gt 0 ]
xdotool mousemove_relative 3 0
sleep 0.4
check "a 3-pixel movement leaves it running" alive "$pid"
xdotool mousemove_relative 7 0
if wait_exit "$pid" 3; then
  check "10 pixels from where it started end it with status 0" [ "$exit_status" -eq 0 ]
else
  fail "10 pixels did not end it"
fi

# The key and the button, each on a fresh run.
for input in "key x" "click 1" "click 3"; do
  xdotool mousemove 320 360
  start_orvae "fs-${input// /-}" -fullscreen
  pid=$last_pid
  wait_for_scene $right || true
  # shellcheck disable=SC2086
  xdotool $input
  if wait_exit "$pid" 3; then
    check "xdotool $input ends it with status 0" [ "$exit_status" -eq 0 ]
  else
    fail "xdotool $input did not end it"
  fi
done
pointer_shown() { [ "$("$HELPER" cursor)" -gt 0 ]; }
wait_until 10 pointer_shown || true
check "the pointer is back afterwards" pointer_shown
# The monitors go with the helper, which removes them when its input closes.
exec {monitors_in}>&-
wait_exit "$monitors_pid" 5 || fail "the monitor helper did not end"

# Monitors that overlap: one wide over the two halves (the primary a half),
# and a mirror. They are one monitor to the saver: the scene fills it, no
# black cover lies over it.
for layout in "wide:0,0,640,720,1 640,0,640,720 0,0,1280,720" "mirror:0,0,1280,720 0,0,1280,720,1"; do
  name=${layout%%:*}
  # shellcheck disable=SC2086
  hold_helper "monitors_$name" monitors ${layout#*:}
  monitors_pid=$last_pid
  helper_line "monitors_$name"
  xdotool mousemove 320 360
  start_orvae "fs-$name" -fullscreen
  pid=$last_pid
  wait_for_scene $left || true
  wait_for_scene $right 5 || true
  shot "$work/$name.png"
  check "$name monitors: the scene shows on the left" shows_scene "$work/$name.png" $left
  check "$name monitors: and on the right" shows_scene "$work/$name.png" $right
  xdotool key x
  wait_exit "$pid" 3 || fail "$name monitors: a key did not end it"
  fd_name="monitors_${name}_in"
  fd=${!fd_name}
  exec {fd}>&-
  wait_exit "$monitors_pid" 5 || fail "the monitor helper did not end"
done
for f in fs fs-key-x fs-click-1 fs-click-3 fs-wide fs-mirror; do
  check "$f: nothing on standard error" [ ! -s "$work/$f.err" ]
done
finish
