#!/usr/bin/env bash
# What cannot work ends with one line naming what is missing and status 1;
# a bad command line with the usage text and status 2; a lost X server with
# one line, status 1 and no core dump.
source "$(dirname "$0")/lib.sh"

# run_orvae NAME ARGS...: in the foreground, status in exit_status.
run_orvae() {
  local name=$1
  shift
  exit_status=0
  "${orvae[@]}" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null || exit_status=$?
}

# expect NAME STATUS TEXT: the run's status, and TEXT on its first line of
# standard error; status 1 means that line alone.
expect() {
  local name=$1 status=$2 text=$3
  check "$name: status $status (got $exit_status)" [ "$exit_status" -eq "$status" ]
  check "$name: says \"$text\"" grep -qF -- "$text" <(head -n 1 "$work/$name.err")
  if [ "$status" -eq 1 ]; then
    check "$name: in one line" one_line "$work/$name.err"
  else
    check "$name: then the usage text" grep -q '^usage: orvae' "$work/$name.err"
  fi
  check "$name: no sanitizer report" no_sanitizer_report "$work/$name.err"
}

# Command lines: no display is needed to refuse them.
unset DISPLAY
run_orvae unknown -bogus
expect unknown 2 'unknown option "-bogus"'
run_orvae range -speed 0
expect range 2 "Animation Speed: 0 is outside 1..100"
run_orvae high --interval 101
expect high 2 "BG Speed: 101 is outside 1..100"
run_orvae name -character cat
expect name 2 '"cat" is not one of none|boy|girl'
run_orvae missing -speed
expect missing 2 "-speed needs a value"
run_orvae id -window-id 0xzz
expect id 2 '"0xzz" is not a window id'
run_orvae help -help
check "-help: status 0" [ "$exit_status" -eq 0 ]
check "-help: the usage text on standard output" grep -q '^usage: orvae' "$work/help.out"

# No display at all, and one nobody serves.
run_orvae nodisplay
expect nodisplay 1 "cannot open the X display (DISPLAY is not set)"
free=1
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done
DISPLAY=":$free" run_orvae unserved -root
expect unserved 1 "cannot open the X display :$free"

# A server without GLX.
start_private_xvfb -extension GLX
DISPLAY=$private_display run_orvae noglx -root
expect noglx 1 "the X server $private_display has no GLX extension"
kill "$private_pid"
wait "$private_pid" || true

# A 16-bit screen: its root window has no visual with 8 bits per colour.
start_private_xvfb -screen 0 640x480x16
DISPLAY=$private_display run_orvae novisual -root
expect novisual 1 "which is not a double-buffered RGBA OpenGL visual with 8 bits per colour and 16 depth bits"
# A window that is not there, by option and by xscreensaver's variable.
DISPLAY=$private_display run_orvae nowindow -window-id 0x1fffff0
expect nowindow 1 "there is no window 0x1fffff0 on $private_display"
DISPLAY=$private_display XSCREENSAVER_WINDOW=0x1fffff0 run_orvae noxsswindow --root
expect noxsswindow 1 "there is no window 0x1fffff0 on $private_display"
DISPLAY=$private_display XSCREENSAVER_WINDOW=junk run_orvae badxss --root
expect badxss 1 'XSCREENSAVER_WINDOW "junk" is not a window id'
kill "$private_pid"
wait "$private_pid" || true

# A window that takes input only cannot be drawn in; with the process's
# file descriptors nearly used up, the limit is named, not the server.
start_private_xvfb
DISPLAY=$private_display hold_helper inputonly input-only
helper_line inputonly
DISPLAY=$private_display timeout 10 "${orvae[@]}" -window-id "$reply" >"$work/inputonly.out" 2>"$work/inputonly.err" \
  </dev/null && exit_status=0 || exit_status=$?
expect inputonly 1 "the window $reply is an InputOnly window, which cannot be drawn in"
# with_descriptors N COMMAND...: runs it with nothing open but its standard
# streams and a limit of N descriptors.
with_descriptors() {
  local n=$1 fd
  shift
  (
    for fd in $(ls /proc/$BASHPID/fd); do [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done
    ulimit -n "$n"
    exec "$@"
  )
}
# The sanitizers' own checks need descriptors too (they probe memory through
# a pipe): only the plain build runs out of them cleanly.
fd_limits=(4 5)
[ -n "${ORVAE_PRELOAD:-}" ] && fd_limits=()
for n in "${fd_limits[@]}"; do
  exit_status=0
  DISPLAY=$private_display with_descriptors "$n" timeout 20 "${orvae[@]}" -root >"$work/fds$n.out" \
    2>"$work/fds$n.err" </dev/null || exit_status=$?
  expect "fds$n" 1 "too few free file descriptors"
done
kill "$private_pid"
wait "$private_pid" || true

# The X server goes away under a running saver.
start_private_xvfb
(cd "$work" && ulimit -c unlimited && DISPLAY=$private_display exec "${orvae[@]}" -window >"$work/lost.out" 2>"$work/lost.err") &
pid=$!
started+=("$pid")
settle 1.5
check "the saver runs before its server goes" alive "$pid"
kill "$private_pid"
wait "$private_pid" || true
if wait_exit "$pid" 5; then
  expect lost 1 "orvae: lost the connection to the X server $private_display"
  check "lost: no core dump" [ -z "$(find "$work" -maxdepth 1 -name 'core*' -print -quit)" ]
else
  fail "the saver kept running without its X server"
fi
finish
