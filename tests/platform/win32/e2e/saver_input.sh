#!/usr/bin/env bash
# The full-screen saver ends on a key press and on a mouse button, each time
# with the message loop's result; a second full-screen start while one runs
# brings the first forward and ends, leaving one saver.
source "$(dirname "$0")/lib.sh"
e2e_begin saver_input

settings_key delete-key
start_fullscreen "$out/key" /s || e2e_end
sleep 1
spawn second_pid "$out/second" wine "$ORVAE_SCR" /s
reap "$second_pid" 10 || true
check "a second /s ends by itself (after ${elapsed}s, status $status)" [ "$status" != timeout ]
check "the first saver keeps running" running "$saver_pid"
IFS=$'\t' read -r _ _ _ _ _ _ _ _ _ count <<<"$(probe saver 0)"
check "one saver window is left ($count)" [ "$count" = 1 ]
xdotool key space
reap "$saver_pid" 5 || true
check "a key press ends it (after ${elapsed}s)" [ "$status" != timeout ]
check "it ends with the message loop's result 0 (got $status)" [ "$status" = 0 ]
check "no saver window is left after the key" no_saver_window 2000

# The dash and a capital letter are the same request.
start_fullscreen "$out/button" -S || e2e_end
sleep 1
check "-S runs the saver" running "$saver_pid"
xdotool click 1
reap "$saver_pid" 5 || true
check "a mouse button ends it (after ${elapsed}s)" [ "$status" != timeout ]
check "it ends with the message loop's result 0 (got $status)" [ "$status" = 0 ]
check "no saver window is left after the button" no_saver_window 2000
e2e_end
