#!/usr/bin/env bash
# orvae.scr /p HANDLE (and /l) in a parent window made here: the "Preview"
# child fills the parent's client area at every size, the scene is built for
# that size, input over the preview does not end it, and it ends when the
# parent closes. Wine on Xvfb does not put a child window's OpenGL frames on
# the screen (the parent's magenta shows), so the screenshots are kept for
# looking at, and the drawing itself is checked through the trace.
source "$(dirname "$0")/lib.sh"
e2e_begin preview

settings_key delete-key
# name|width|height|letter
cases=(
  "settings-page|152|112|/p"
  "four-by-three|320|240|/l"
  "wide|400|150|/p"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name width height letter <<<"$entry"
  spawn host_pid "$out/$name-host" wine "$ORVAE_E2E_BIN/preview_host.exe" "$width" "$height" 20000 3000
  if ! wait_for_line "$out/$name-host.out" '^client' 20; then
    fail "$name: the parent window appears"
    continue
  fi
  read -r _ parent _ <<<"$(line_of "$out/$name-host.out" parent)"
  read -r _ cx cy cw ch <<<"$(line_of "$out/$name-host.out" client)"
  check "$name: the parent's client area is ${width}x$height (${cw}x$ch)" [ "${cw}x$ch" = "${width}x$height" ]
  spawn saver_pid "$out/$name" wine "$ORVAE_SCR" "$letter" "$parent"
  if ! wait_for_line "$out/$name-host.out" '^\(no-\)\?preview' 30; then
    fail "$name: the parent reports on its child"
    continue
  fi
  read -r word px py pw ph children style <<<"$(line_of "$out/$name-host.out" '\(no-\)\?preview')"
  check "$name: a child titled Preview of the saver's class appears" [ "$word" = preview ]
  check "$name: it fills the client area ($px,$py ${pw}x$ph)" [ "$px,$py,${pw}x$ph" = "0,0,${width}x$height" ]
  check "$name: it is the parent's only child ($children)" [ "$children" = 1 ]
  check "$name: child, visible, clipping children: style $style" [ "$style" = 52000000 ]
  # The preview does not close on input: that is the full-screen saver's.
  xdotool mousemove $((cx + 5)) $((cy + 5))
  sleep 0.3
  xdotool mousemove $((cx + cw - 5)) $((cy + ch - 5)) click 1
  sleep 0.7
  check "$name: mouse movement and a click over it leave it running" running "$saver_pid"
  screenshot "$out/$name.png"
  convert "$out/$name.png" -crop "$((cw + 80))x$((ch + 80))+$((cx - 40))+$((cy - 40))" +repage "$out/$name-window.png"

  reap "$host_pid" 30 || fail "$name: the parent closes"
  check "$name: the parent closed" [ -n "$(line_of "$out/$name-host.out" closed)" ]
  reap "$saver_pid" 5 || true
  check "$name: the preview ends when its parent closes (after ${elapsed}s)" [ "$status" != timeout ]
  check "$name: it ends with the message loop's result 0 (got $status)" [ "$status" = 0 ]
  trace="$out/$name.out"
  check "$name: the scene was built for ${width}x$height" grep -q "^W:$width, H:$height  " "$trace"
  check "$name: the preview ticked ($(trace_ticks "$trace") ticks)" [ "$(trace_ticks "$trace")" -ge 20 ]
done
e2e_end
