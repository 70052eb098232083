#!/usr/bin/env bash
# -root on the shared Xvfb: the scene on the root window, the settings file
# read on every tick, XSCREENSAVER_WINDOW winning over -root, and -fps.
source "$(dirname "$0")/lib.sh"
use_own_display
screen=1280x720+0+0

# A settings file of our own, read while the saver runs.
export XDG_CONFIG_HOME="$work/config"
settings="$XDG_CONFIG_HOME/Kestavo/Orvae SS OpenGL Type.reg"
mkdir -p "$(dirname "$settings")"
write_settings() {  # write_settings "Name"=dword:... lines
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type]\r\n'
    local line
    for line in "$@"; do printf '%s\r\n' "$line"; done
  } >"$settings.tmp"
  mv "$settings.tmp" "$settings"
}

start_orvae root -root
pid=$last_pid
wait_for_scene 960x720+160+0 || true
shot "$work/a.png"
shot_until "$work/b.png" differ "$work/a.png" "$work/b.png" $screen || true
check "-root shows the scene" shows_scene "$work/a.png" 960x720+160+0
check "-root animates" differ "$work/a.png" "$work/b.png" $screen
stop_by_signal "$pid" TERM
check "-root ends on SIGTERM with status 0" [ "$exit_status" -eq 0 ]

# No character and no logo: a still background, then the file turns the
# background off while the saver runs.
write_settings '"Character Type"=dword:00000000' '"Display Logo"=dword:00000000'
start_orvae file -root
pid=$last_pid
wait_for_scene 960x720+160+0 || true
shot "$work/c.png"
sleep 0.5
shot "$work/c2.png"
check "with the file's settings the background shows" shows_scene "$work/c.png" 960x720+160+0
check "and nothing moves over it: no character, no logo" unchanged "$work/c.png" "$work/c2.png" $screen
write_settings '"Character Type"=dword:00000000' '"Display Logo"=dword:00000000' '"Display BG"=dword:00000000'
shot_until "$work/d.png" is_black "$work/d.png" $screen || true
check "a change saved to the file shows while it runs" is_black "$work/d.png" $screen
stop_by_signal "$pid" TERM
rm -f "$settings"

# -fps: its read-out in the lower left corner, where the picture, narrower
# than the screen, leaves black.
start_orvae fps -root -fps -character none -no-logo
pid=$last_pid
wait_for_scene 960x720+160+0 || true
settle 1.2  # the first reading comes after a second
shot "$work/e.png"
check "-fps draws its read-out in the lower left corner" \
  awk -v m="$(stats "$work/e.png" 150x60+0+660 | cut -d' ' -f1)" 'BEGIN { exit !(m > 0.03) }'
check "and nothing above it" is_black "$work/e.png" 150x600+0+0
stop_by_signal "$pid" TERM
start_orvae nofps -root -character none -no-logo
pid=$last_pid
wait_for_scene 960x720+160+0 || true
settle 1.2
shot "$work/f.png"
check "without -fps the corner stays black" is_black "$work/f.png" 150x60+0+660
stop_by_signal "$pid" TERM

# xscreensaver passes --root and names its own window in the environment.
"$HELPER" clear
hold_helper win window 320 240
helper_line win
wid=$reply
XSCREENSAVER_WINDOW=$wid start_orvae env --root
pid=$last_pid
wait_for_scene 320x240+0+0 || true
shot "$work/g.png"
check "XSCREENSAVER_WINDOW wins over --root: the scene is in that window" shows_scene "$work/g.png" 320x240+0+0
check "and not on the root window" is_black "$work/g.png" 900x400+380+320
stop_by_signal "$pid" TERM
check "it ends on SIGTERM with status 0" [ "$exit_status" -eq 0 ]
for f in root file fps nofps env; do
  check "$f: nothing on standard error" [ ! -s "$work/$f.err" ]
done
finish
