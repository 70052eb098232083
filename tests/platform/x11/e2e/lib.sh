# Shared by the X11 end-to-end tests; sourced, not run.
# The environment names the program (ORVAE), the test helper (HELPER) and
# the state file of the shared Xvfb (X11_STATE), set by CMake.
set -euo pipefail
: "${ORVAE:?}" "${HELPER:?}"
ORVAE=$(readlink -f "$ORVAE")
# The program as the tests run it: in the sanitizer build with ORVAE_PRELOAD.
orvae=(env ${ORVAE_PRELOAD:+"LD_PRELOAD=$ORVAE_PRELOAD"} "$ORVAE")
HELPER=$(readlink -f "$HELPER")

work=$(mktemp -d "${TMPDIR:-/tmp}/orvae-x11.XXXXXX")
started=()   # every process a test starts, ended by PID on the way out
failures=0
last_pid=0
exit_status=0
exit_ms=0

cleanup() {
  local p
  for p in "${started[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${started[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

pass() { echo "ok: $*"; }

check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

use_shared_display() {
  : "${X11_STATE:?}"
  DISPLAY=$(sed -n 's/^display=//p' "$X11_STATE")
  [ -n "$DISPLAY" ] || { echo "no shared Xvfb in $X11_STATE" >&2; exit 1; }
  export DISPLAY
  # What an earlier test drew on the root window stays there until cleared.
  "$HELPER" clear
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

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

# alive PID: still running (and not a zombie).
alive() {
  kill -0 "$1" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]
}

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

# A private Xvfb for the tests that need a server of their own; its display
# in private_display, its PID in private_pid.
start_private_xvfb() {
  local fdfile="$work/xvfb.$RANDOM"
  : >"$fdfile"
  Xvfb -displayfd 9 -nolisten tcp -noreset "$@" 9>"$fdfile" >"$fdfile.log" 2>&1 </dev/null &
  private_pid=$!
  started+=("$private_pid")
  local i
  for i in $(seq 100); do
    [ -s "$fdfile" ] && break
    sleep 0.05
  done
  private_display=":$(tr -d '\n' <"$fdfile")"
  [ "$private_display" != ":" ] || { echo "Xvfb did not start: $(cat "$fdfile.log")" >&2; exit 1; }
}
