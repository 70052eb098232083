#!/usr/bin/env bash
# -window-id into a window the test made: the scene shows and moves, it
# follows a resize of the window, and the window destroyed under it ends
# the run with one line and status 1.
source "$(dirname "$0")/lib.sh"
use_own_display

hold_helper win window 400 300
helper_line win
wid=$reply

start_orvae scene -window-id "$wid"
wait_for_scene 400x300+0+0 || true
shot "$work/a.png"
shot_until "$work/b.png" differ "$work/a.png" "$work/b.png" 400x300+0+0 || true
check "the scene fills the given window" awk -v f="$(magenta_fraction "$work/a.png" 400x300+0+0)" 'BEGIN { exit !(f < 0.001) }'
check "the scene shows in it" shows_scene "$work/a.png" 400x300+0+0
check "the scene moves" differ "$work/a.png" "$work/b.png" 400x300+0+0
check "nothing is drawn outside it" is_black "$work/a.png" 800x400+420+310
stop_by_signal "$last_pid" TERM
check "SIGTERM ends it with status 0" [ "$exit_status" -eq 0 ]

# Resized as it starts, before or after it reads the size: either way it
# draws at the new size (a resize between reading the size and watching the
# window would go unseen).
helper_send win clear
start_orvae early -window-id "$wid" -fit -no-logo -character none
helper_send win "resize 640 480"
wait_for_scene 320x240+320+240 || true
shot "$work/early.png"
check "resized as it starts, it covers the far quarter" shows_scene "$work/early.png" 320x240+320+240
stop_by_signal "$last_pid" TERM
helper_send win "resize 400 300"

# A still frame that fills the window: the fitted background alone. The
# window is cleared first, so that what is waited for is this run's frame
# and not the last one left there.
helper_send win clear
start_orvae resize -window-id "0x${wid#0x}" -fit -no-logo -character none
pid=$last_pid
wait_for_scene 400x300+0+0 || true
helper_send win "resize 800 600"
# A loaded machine (the sanitizer build beside other tests) may take a while
# to draw at the new size: wait for the far quarter, then look at all four.
wait_for_scene 400x300+400+300 10 || true
sleep 0.2
shot "$work/c.png"
# Were the view left at 400x300, three quarters would be cleared black.
for q in 400x300+0+0 400x300+400+0 400x300+0+300 400x300+400+300; do
  check "after growing to 800x600 the scene covers quarter $q" shows_scene "$work/c.png" "$q"
done
helper_send win "resize 300 200"
sleep 0.5
shot "$work/d.png"
check "after shrinking to 300x200 it fills the window" shows_scene "$work/d.png" 300x200+0+0
check "and leaves none of it undrawn" \
  awk -v f="$(magenta_fraction "$work/d.png" 300x200+0+0)" 'BEGIN { exit !(f < 0.001) }'

helper_send win destroy
if wait_exit "$pid" 5; then
  check "the window destroyed under it ends the run with status 1" [ "$exit_status" -eq 1 ]
  check "with one line saying so" grep -q "orvae: the window $wid was destroyed" "$work/resize.err"
  check "and nothing else" one_line "$work/resize.err"
else
  fail "the window destroyed under it did not end the run"
fi
finish
