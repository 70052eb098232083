# Shared by the X11 end-to-end tests; sourced, not run.
# The environment names the program (ORVAE) and the test helper (HELPER),
# set by CMake. Each test has an X server of its own (use_own_display), so
# that they run side by side.
# shellcheck source=../../../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../../support/e2e_lib.sh"
: "${ORVAE:?}" "${HELPER:?}"
ORVAE=$(readlink -f "$ORVAE")
# The program as the tests run it: in the sanitizer build with ORVAE_PRELOAD.
orvae=(env ${ORVAE_PRELOAD:+"LD_PRELOAD=$ORVAE_PRELOAD"} "$ORVAE")
HELPER=$(readlink -f "$HELPER")

work=$(mktemp -d "${TMPDIR:-/tmp}/orvae-x11.XXXXXX")
last_pid=0
exit_status=0
exit_ms=0

cleanup() {
  stop_started
  rm -rf "$work"
}
trap cleanup EXIT

# use_own_display: the test's screen, 1280x720 with a black root, on an
# Xvfb of its own; DISPLAY names it.
use_own_display() {
  start_xvfb "$work" -screen 0 1280x720x24 -br
  export DISPLAY=$private_display
}

# start_orvae NAME ARGS...: runs the program in the background, output in
# $work/NAME.out and NAME.err; its PID in last_pid.
start_orvae() {
  local name=$1
  shift
  "${orvae[@]}" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null &
  last_pid=$!
  started+=("$last_pid")
}

# wait_exit PID SECONDS: true when the process ended in time; its status in
# exit_status and the time it took in exit_ms.
wait_exit() {
  local pid=$1 limit_ms=$(($2 * 1000)) t0
  t0=$(now_ms)
  while kill -0 "$pid" 2>/dev/null; do
    # A zombie is done; only wait can tell its status.
    if [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = Z ]; then break; fi
    if [ $(($(now_ms) - t0)) -gt "$limit_ms" ]; then return 1; fi
    sleep 0.005
  done
  exit_status=0
  wait "$pid" || exit_status=$?
  exit_ms=$(($(now_ms) - t0))
  return 0
}

# stop_by_signal PID SIGNAL: sends it and waits up to 5 s.
stop_by_signal() {
  kill -s "$2" "$1"
  wait_exit "$1" 5
}

alive() { running "$1"; }

# wait_for_scene GEOMETRY [SECONDS]: until the screen shows the scene in
# that region (15 s at most: a loaded machine starts slowly).
wait_for_scene() {
  local limit=$((${2:-15} * 5)) i
  for ((i = 0; i < limit; ++i)); do
    shot "$work/wait.png"
    shows_scene "$work/wait.png" "$1" && return 0
    sleep 0.2
  done
  echo "no scene in $1 after ${2:-15} s" >&2
  return 1
}

settle() { sleep "${1:-0.5}"; }

# shot_until FILE COMMAND...: screenshots into FILE until COMMAND (which
# looks at FILE) succeeds, 10 s at most; the check that follows judges the
# last one either way.
shot_until() {
  local file=$1 t0
  shift
  t0=$(now_ms)
  until shot "$file" && "$@"; do
    [ $(($(now_ms) - t0)) -le 10000 ] || return 1
    sleep 0.1
  done
}

shot() {  # shot FILE.png: the whole screen
  xwd -root -silent | convert xwd:- "$1"
}

# stats FILE GEOMETRY: "mean stddev colours" of a region (WxH+X+Y), 0..1.
stats() {
  convert "$1" -crop "$2" +repage -format '%[fx:mean] %[fx:standard_deviation] %k' info:
}

# Fraction of magenta pixels in a region.
magenta_fraction() {
  convert "$1" -crop "$2" +repage -fill black +opaque magenta -fill white -opaque magenta -format '%[fx:mean]' info:
}

# shows_scene FILE GEOMETRY: a picture, not a flat fill: the backgrounds
# alone have thousands of colours.
shows_scene() {
  local mean sd colours
  read -r mean sd colours < <(stats "$1" "$2")
  awk -v m="$mean" -v s="$sd" -v c="$colours" 'BEGIN { exit !(m > 0.15 && s > 0.08 && c > 500) }'
}

# is_black FILE GEOMETRY
is_black() {
  local mean sd colours
  read -r mean sd colours < <(stats "$1" "$2")
  awk -v m="$mean" 'BEGIN { exit !(m < 0.01) }'
}

# differ A B GEOMETRY: the two shots differ in that region (something moved).
differ() {
  local changed
  convert "$1" -crop "$3" +repage "$work/differ-a.png"
  convert "$2" -crop "$3" +repage "$work/differ-b.png"
  changed=$(compare -metric AE "$work/differ-a.png" "$work/differ-b.png" null: 2>&1 || true)
  [[ "$changed" =~ ^[0-9]+$ ]] || { echo "compare: $changed" >&2; return 2; }
  [ "$changed" -gt 100 ]
}

unchanged() {
  local status=0
  differ "$@" || status=$?
  [ "$status" -eq 1 ]
}

# No AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer report.
no_sanitizer_report() {
  ! grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: .*Sanitizer' "$1"
}

one_line() { [ "$(wc -l <"$1")" -eq 1 ]; }

# hold_helper NAME ARGS...: starts the test helper with pipes to its input
# and from its output, kept open as NAME_in and NAME_out; its PID in
# last_pid. helper_line NAME reads one line of its output into reply,
# helper_send NAME COMMAND sends a command and waits for its "ok".
hold_helper() {
  local name=$1 fd
  shift
  mkfifo "$work/$name.in" "$work/$name.out"
  "$HELPER" "$@" <"$work/$name.in" >"$work/$name.out" &
  last_pid=$!
  started+=("$last_pid")
  exec {fd}>"$work/$name.in"
  printf -v "${name}_in" '%s' "$fd"
  exec {fd}<"$work/$name.out"
  printf -v "${name}_out" '%s' "$fd"
}

helper_line() {
  local fd_name="${1}_out"
  read -r -t 10 reply <&"${!fd_name}"
}

helper_send() {
  local fd_name="${1}_in"
  echo "$2" >&"${!fd_name}"
  helper_line "$1"
}

# A private Xvfb for the tests that need a server besides their own (or
# one started in a particular way); its display in private_display, its PID
# in private_pid.
start_private_xvfb() { start_xvfb "$work" "$@"; }
