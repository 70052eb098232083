#!/usr/bin/env bash
# Two monitors side by side: Xephyr with two screens under Xinerama (Xvfb
# puts every screen at the origin, and Wine takes the monitors from Xinerama
# only without RandR). The saver window covers the primary monitor, a black
# window of the saver covers the other, and input on either ends the saver.
# This X server runs inside the test's own, with a Wine server of its own.
source "$(dirname "$0")/lib.sh"
e2e_begin monitors

check "Xephyr runs on the test display $DISPLAY" \
  own_server +xinerama -extension RANDR -screen 800x600+0+0 -screen 800x600+800+0

monitors=$(probe monitors)
echo "$monitors"
check "Wine sees the primary monitor" grep -q $'^monitor\t0\t0\t800\t600\tprimary$' <<<"$monitors"
check "Wine sees the second monitor to its right" grep -q $'^monitor\t800\t0\t1600\t600\tsecondary$' <<<"$monitors"

# The cover windows: visible, top-most, exactly the second monitor.
covers() { probe windows | awk -F'\t' '$4 == 800 && $5 == 0 && $6 == 1600 && $7 == 600 && $8 == "topmost"' | wc -l; }

settings_key delete-key
# A window on the second monitor, as a user's programs would be there.
spawn window_pid "$out/window" wine "$ORVAE_E2E_BIN/preview_host.exe" 700 500 0 60000 850 40
wait_for_line "$out/window.out" '^client' 20 || fail "a window opens on the second monitor"
sleep 0.5
screenshot "$out/before.png"
convert "$out/before.png" -crop 800x600+800+0 +repage "$out/second_before.png"
check "before the saver the second monitor shows that window" \
  fcmp "$(convert "$out/second_before.png" -colorspace gray -format '%[fx:maxima]' info:) > 0.5"
# start_saver LOG: starts the full-screen saver and waits for its window
# (saver_pid, saver_window). On this freshly started X server Wine's first GL
# process has been seen to end at once without a window (exit 1, nothing on
# stderr) while the machine was loaded; such a start is reported and tried
# once more with Wine's error and WGL warning channels logged. A saver that
# cannot start twice fails.
start_saver() {
  local log=$1 attempt debug=-all
  for attempt in 1 2; do
    WINEDEBUG=$debug spawn saver_pid "$log.$attempt" wine "$ORVAE_SCR" /s
    if await_saver_window "$saver_pid"; then return 0; fi
    if running "$saver_pid"; then return 1; fi
    reap "$saver_pid" 1 || true
    echo "note - start $attempt: the saver ended with status $status before its window appeared"
    sed 's/^/       /' "$log.$attempt.err" | tail -12
    debug=err+all,warn+wgl
  done
  return 1
}

xdotool mousemove 1200 300
start_saver "$out/move" || fail "the full-screen window appears"
IFS=$'\t' read -r _ left top right bottom _ <<<"$saver_window"
check "the saver window is the primary monitor ($left,$top-$right,$bottom)" [ "$left,$top,$right,$bottom" = "0,0,800,600" ]
one_cover() { [ "$(covers)" = 1 ]; }
wait_until 15 one_cover || true
check "one top-most window covers the second monitor ($(covers))" one_cover
primary_shows_scene() {
  screenshot "$out/both.png"
  convert "$out/both.png" -crop 800x600+0+0 +repage "$out/primary.png"
  convert "$out/both.png" -crop 800x600+800+0 +repage "$out/second.png"
  fcmp "$(colour_fraction "$out/primary.png") > 0.5"
}
wait_until 15 primary_shows_scene || true
check "the primary monitor shows the scene ($(colour_fraction "$out/primary.png") in colour)" \
  fcmp "$(colour_fraction "$out/primary.png") > 0.5"
brightest=$(convert "$out/second.png" -colorspace gray -format '%[fx:maxima]' info:)
check "the second monitor is black (brightest $brightest)" fcmp "$brightest < 0.02"
xdotool mousemove 1210 300
reap "$saver_pid" 5 || true
check "a mouse movement on the second monitor ends the saver (after ${elapsed}s)" [ "$status" != timeout ]
check "it ends with the message loop's result 0 (got $status)" [ "$status" = 0 ]
check "the cover window is gone" [ "$(covers)" = 0 ]

start_saver "$out/button" || fail "the full-screen window appears again"
sleep 1
xdotool click 1
reap "$saver_pid" 5 || true
check "a button on the second monitor ends the saver (after ${elapsed}s)" [ "$status" != timeout ]
check "it ends with the message loop's result 0 (got $status)" [ "$status" = 0 ]
check "the cover window is gone after the button" [ "$(covers)" = 0 ]
kill "$window_pid" 2>/dev/null || true
e2e_end
