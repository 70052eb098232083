#!/usr/bin/env bash
# The program's own window: title, icon and size, a resize the scene
# follows, and closing by Escape, q or the window manager's close.
source "$(dirname "$0")/lib.sh"
use_own_display

start_orvae window -fit -no-logo -character none
pid=$last_pid
wait_for_scene 1280x720+0+0 || true
wid=$(xdotool search --sync --limit 1 --name '^Orvae$')
props=$(xprop -id "$wid")
check "titled Orvae" grep -q '^WM_NAME(STRING) = "Orvae"' <<<"$props"
check "titled Orvae for EWMH" grep -q '^_NET_WM_NAME(UTF8_STRING) = "Orvae"' <<<"$props"
check "with the program's 32x32 icon" grep -q '^_NET_WM_ICON(CARDINAL) = .*Icon (32 x 32)' <<<"$props"
check "with its class" grep -q '^WM_CLASS(STRING) = "orvae", "Orvae"' <<<"$props"
check "that a window manager may close" grep -q 'WM_PROTOCOLS.*WM_DELETE_WINDOW' <<<"$props"
geometry=$(xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
check "1280x720 ($geometry)" [ "$geometry" = 1280x720 ]
shot "$work/a.png"
check "the scene fills it" shows_scene "$work/a.png" 1280x720+0+0
xdotool windowsize "$wid" 640 360
shot_until "$work/b.png" shows_scene "$work/b.png" 320x180+320+180 || true
for q in 320x180+0+0 320x180+320+0 320x180+0+180 320x180+320+180; do
  check "resized to 640x360, the scene covers quarter $q" shows_scene "$work/b.png" "$q"
done
check "and only the window" is_black "$work/b.png" 600x300+680+400
"$HELPER" close "$wid"
if wait_exit "$pid" 3; then
  check "the window manager's close ends it with status 0" [ "$exit_status" -eq 0 ]
else
  fail "WM_DELETE_WINDOW did not end it"
fi

for key in Escape q; do
  start_orvae "key-$key"
  pid=$last_pid
  wait_for_scene 960x720+160+0 || true
  wid=$(xdotool search --sync --limit 1 --name '^Orvae$')
  xdotool mousemove --window "$wid" 100 100
  xdotool key space
  sleep 0.3
  check "space does not close the window" alive "$pid"
  xdotool key "$key"
  if wait_exit "$pid" 3; then
    check "$key closes the window with status 0" [ "$exit_status" -eq 0 ]
  else
    fail "$key did not close the window"
  fi
done
for f in window key-Escape key-q; do
  check "$f: nothing on standard error" [ ! -s "$work/$f.err" ]
done
finish
