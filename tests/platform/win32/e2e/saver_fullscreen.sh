#!/usr/bin/env bash
# orvae.scr /s with no stored settings: its window covers the screen, the
# screen shows the scene with the character where the core draws it on that
# tick, a setting written while it runs shows at once, a small mouse movement
# leaves it running, a larger one ends it with the message loop's result.
source "$(dirname "$0")/lib.sh"
e2e_begin saver_fullscreen
key='HKCU\Software\Kestavo\Orvae SS OpenGL Type'

settings_key delete-key
start_fullscreen "$out/saver" /s || e2e_end
IFS=$'\t' read -r _ left top right bottom style exstyle class_style class_cursor count <<<"$saver_window"
check "the window is the screen's size: $left,$top-$right,$bottom" [ "$left,$top,$right,$bottom" = "0,0,800,600" ]
check "popup, visible, clipping siblings and children: style $style" [ "$style" = 96000000 ]
check "top-most: extended style $exstyle" [ $((0x$exstyle & 0x8)) -ne 0 ]
check "class styles own DC, double clicks, redraw on size: $class_style" [ "$class_style" = 0000002b ]
check "no class cursor" [ "$class_cursor" = 0 ]
check "one saver window" [ "$count" = 1 ]

# The first mouse message after the window appears must not end it.
sleep 1.5
check "still running after start-up" running "$saver_pid"
screenshot "$out/defaults.png"

wine reg add "$key" /v 'Display BG' /t REG_DWORD /d 0 /f >/dev/null 2>&1
changed=no
for _ in $(seq 30); do
  screenshot "$out/background_off.png"
  if fcmp "$(dark_fraction "$out/background_off.png") > 0.5"; then
    changed=yes
    break
  fi
  sleep 0.1
done
check "background off written while running shows in the next screenshot" [ "$changed" = yes ]

xdotool mousemove 403 300
sleep 1
check "a mouse movement of 3 pixels leaves it running" running "$saver_pid"
xdotool mousemove 413 300
reap "$saver_pid" 5 || true
check "a mouse movement of 10 more pixels ends it (after ${elapsed}s)" [ "$status" != timeout ]
check "it ends with the message loop's result 0 (got $status)" [ "$status" = 0 ]
check "no saver window is left" no_saver_window 2000

trace="$out/saver.out"
ticks=$(trace_ticks "$trace")
check "the trace reports the screen's size" grep -q 'W:800, H:600  1119.615' "$trace"
check "the saver ticked ($ticks ticks)" [ "$ticks" -ge 20 ]

# The screenshots against the core's own frames.
reference_frames 800 600 $((ticks + 5)) "$out/reference.gif"
defaults_spread=$(spread "$out/defaults.png")
defaults_colour=$(colour_fraction "$out/defaults.png")
check "the default scene is not uniform (spread $defaults_spread)" fcmp "$defaults_spread > 0.1"
check "the background pictures fill the screen ($defaults_colour in colour)" fcmp "$defaults_colour > 0.5"
# The overlay may lie on the character: where it is white, the character may be.
mask "$out/defaults.png" "$out/defaults_plain.png" plain
mask "$out/defaults.png" "$out/defaults_dark.png" dark
match_mask "$out/defaults_plain.png" "$out/defaults_dark.png" "$out/reference.gif" >"$out/defaults.matches"
read -r tick1 missed1 extra1 area1 share1 <<<"$(best "$out/defaults.matches")"
echo "defaults: black character closest to tick $tick1 of $ticks: $missed1 missed, $extra1 extra, area $area1"
check "the black character is where the core draws it (off by $share1 of its area)" fcmp "$share1 < 0.15"

off_dark=$(dark_fraction "$out/background_off.png")
off_colour=$(colour_fraction "$out/background_off.png")
check "with the background off the screen is black ($off_dark)" fcmp "$off_dark > 0.5"
check "with the background off no picture is left ($off_colour in colour)" fcmp "$off_colour < 0.03"
mask "$out/background_off.png" "$out/background_off_light.png" light
match_mask "$out/background_off_light.png" - "$out/reference.gif" >"$out/background_off.matches"
read -r tick2 missed2 _ area2 share2 <<<"$(best "$out/background_off.matches")"
echo "background off: white character closest to tick $tick2: $missed2 of $area2 pixels missing"
check "the character is white where the core draws it (missing $share2 of its area)" fcmp "$share2 < 0.15"
check "the second screenshot is later in the run (ticks $tick1, $tick2)" [ "$tick2" -gt "$tick1" ]

settings_key delete-key
e2e_end
