# Sourced by every Wine end-to-end test. Gives the test an Xvfb and a copy
# of the run's prepared Wine prefix of its own (the setup test prepared it
# and wrote where to the state file), with a Wine server of its own, so that
# tests run side by side; starts processes so that this test can stop
# exactly those by PID, takes screenshots and measures them.
#
# Environment (set by ctest): ORVAE_E2E_STATE, ORVAE_E2E_OUT, ORVAE_E2E_BIN
# (the test programs), ORVAE_SCR, ORVAE_SCR_NOPF, ORVAE_HEADLESS.
# shellcheck source=../../../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../../support/e2e_lib.sh"

e2e_begin() {
  e2e_name=$1
  # shellcheck disable=SC1090
  source "$ORVAE_E2E_STATE"
  out="$ORVAE_E2E_OUT/$e2e_name"
  rm -rf "$out"
  mkdir -p "$out"
  e2e_work=$(mktemp -d "${TMPDIR:-/tmp}/orvae-$e2e_name.XXXXXX")
  own_xephyr_pid=
  trap e2e_cleanup EXIT
  start_xvfb "$e2e_work" -screen 0 800x600x24
  # Sharing one prefix would share its server, its desktop and its
  # registry between tests.
  copy_prefix "$E2E_PREFIX" "$e2e_work/prefix"
  export DISPLAY=$private_display WINEPREFIX="$e2e_work/prefix" WINEDEBUG=-all LC_ALL=C.UTF-8
  # Up for the whole test, so that each Wine program starts quickly.
  wineserver -p >/dev/null 2>&1 </dev/null
}

# copy_prefix SOURCE DEST: a prefix of the test's own. Wine only reads its
# program images and tables (700 MB of them), so those are hard links; the
# registry, the ini files and everything else are copies.
copy_prefix() {
  local f
  cp -a --link "$1" "$2"
  while IFS= read -r -d '' f; do
    cp -p --remove-destination "$1/${f#"$2"/}" "$f"
  done < <(find "$2" -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.drv' -o -iname '*.sys' \
    -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.acm' -o -iname '*.ax' -o -iname '*.tlb' -o -iname '*.ds' \
    -o -iname '*.nls' -o -iname '*.msstyles' -o -iname '*.com' \) -print0)
}

# Ends what the test started: its programs, its Wine server (and with it
# every Wine process of the prefix), its X servers, its copy of the prefix.
e2e_cleanup() {
  if [ "${WINEPREFIX:-}" = "$e2e_work/prefix" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  stop_started
  rm -rf "$e2e_work"
}

# own_server XEPHYR_ARGS...: for a test that needs an X server of a
# particular shape: Xephyr inside the test's display, started with
# XEPHYR_ARGS, and a new Wine server for the prefix, so that Wine's desktop
# is made on it. Sets DISPLAY to it; it ends with the test. Fails when
# Xephyr gives no display.
own_server() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  Xephyr -displayfd 3 -no-host-grab -nolisten tcp "$@" 3>"$e2e_work/xephyr.display" >"$out/xephyr.log" 2>&1 &
  own_xephyr_pid=$!
  started+=("$own_xephyr_pid")
  wait_until 20 eval '[ -s "$e2e_work/xephyr.display" ] || ! running "$own_xephyr_pid"' || true
  [ -s "$e2e_work/xephyr.display" ] || return 1
  export DISPLAY=":$(tr -d '\n' <"$e2e_work/xephyr.display")"
  wineserver -p >/dev/null 2>&1 </dev/null
}

# dialog_case LOG LABEL TEST: one case of orvae_dialog_test, in a process of
# its own as the host shows the dialog once per process; what failed is shown.
dialog_case() {
  if wine "$ORVAE_E2E_BIN/orvae_dialog_test.exe" "--scr=$(winpath "$ORVAE_SCR")" --gtest_filter="$3" >"$1" 2>&1; then
    pass "$2"
  else
    fail "$2"
    tr -d '\r' <"$1" | grep -v '^\[ *\(RUN\|OK\|==========\|----------\) *\]' | sed 's/^/    /'
  fi
}

e2e_end() { finish "$out"; }

# spawn VAR LOG COMMAND...: starts COMMAND with stdout in LOG.out and stderr
# in LOG.err; VAR gets its PID.
spawn() {
  local var=$1 log=$2
  shift 2
  "$@" >"$log.out" 2>"$log.err" &
  printf -v "$var" '%s' "$!"
  started+=("$!")
}

# reap PID SECONDS: waits for the process to end; sets status to its exit
# status and elapsed to the seconds it took. Fails (and stops the process)
# when it is still running after SECONDS.
reap() {
  local pid=$1 limit=$2 start
  start=$(date +%s.%N)
  while running "$pid"; do
    if fcmp "$(date +%s.%N) - $start > $limit"; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      status=timeout
      elapsed=$limit
      return 1
    fi
    sleep 0.05
  done
  status=0
  wait "$pid" || status=$?
  elapsed=$(awk "BEGIN { printf \"%.2f\", $(date +%s.%N) - $start }")
}

# wait_for_line FILE PATTERN SECONDS: until a line of FILE matches.
wait_for_line() {
  local file=$1 pattern=$2 limit=$3 start
  start=$(date +%s.%N)
  until tr -d '\r' <"$file" 2>/dev/null | grep -q -- "$pattern"; do
    fcmp "$(date +%s.%N) - $start > $limit" && return 1
    sleep 0.05
  done
}

# Fields of the first line of FILE that starts with WORD, carriage returns removed.
line_of() { tr -d '\r' <"$1" | grep -m1 "^$2\b" || true; }

# Windows paths of our programs for the Wine command line.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

probe() { wine "$ORVAE_E2E_BIN/window_probe.exe" "$@" 2>/dev/null | tr -d '\r'; }
# Succeeds once no full-screen saver window exists, waiting up to MS for it.
no_saver_window() { probe gone "$1" >/dev/null; }
settings_key() { wine "$ORVAE_E2E_BIN/settings_key.exe" "$@" 2>/dev/null | tr -d '\r'; }

# await_saver_window PID: waits up to 20 s for the full-screen saver's
# window while process PID runs, and sets saver_window to the probe's
# report; fails at once when the process ends without one.
await_saver_window() {
  local pid=$1 start
  start=$(date +%s.%N)
  while fcmp "$(date +%s.%N) - $start < 20"; do
    if saver_window=$(probe saver 500); then return 0; fi
    running "$pid" || return 1
  done
  return 1
}

# Starts the full-screen saver (extra arguments go on its command line) with
# the mouse at a known place; waits for its window. Sets saver_pid, and
# saver_window to the probe's report.
start_fullscreen() {
  local log=$1
  shift
  xdotool mousemove 400 300
  spawn saver_pid "$log" wine "$ORVAE_SCR" "${@:-/s}"
  await_saver_window "$saver_pid" || {
    fail "the full-screen window appears"
    return 1
  }
}

screenshot() { xwd -root -silent | convert xwd:- "png:$1"; }

# Fractions of a picture's pixels: near black, near white, anything else.
dark_fraction() { convert "$1" -fuzz 12% -fill white +opaque black -negate -threshold 50% -format '%[fx:mean]' info:; }
light_fraction() { convert "$1" -fuzz 12% -fill black +opaque white -threshold 50% -format '%[fx:mean]' info:; }
colour_fraction() {
  awk "BEGIN { printf \"%.4f\", 1 - $(dark_fraction "$1") - $(light_fraction "$1") }"
}
spread() { convert "$1" -colorspace gray -format '%[fx:standard_deviation]' info:; }

# mask SOURCE DEST dark|light|plain: the near-black, near-white or either
# pixels as a white mask at a quarter of the size, which is what the
# reference is rendered at.
mask() {
  case $3 in
    dark) convert "$1" -fuzz 12% -fill white +opaque black -negate -scale 25% -threshold 50% "$2" ;;
    light) convert "$1" -fuzz 12% -fill black +opaque white -scale 25% -threshold 50% "$2" ;;
    plain)
      convert "$1" -fuzz 12% -fill white -opaque black -fill black +opaque white -scale 25% -threshold 50% "$2"
      ;;
  esac
}

# reference_frames WIDTH HEIGHT TICKS GIF: the character as the core draws it
# on each of the first TICKS ticks, white on black at a quarter of the size.
# For its first ten clip loops the behaviour takes no random decision, so
# these frames do not depend on the seed the saver took from the clock.
reference_frames() {
  "$ORVAE_HEADLESS" run --no-store --ticks "$3" --size "$(($1 / 4))x$(($2 / 4))" --set background=0 --set logo=0 \
    --gif "$4" >"$4.log" 2>&1
}

# match_mask PRESENT STRICT GIF: compares a screenshot's masks with every
# reference frame; prints one line per frame, "TICK MISSED EXTRA AREA": the
# reference pixels that PRESENT lacks, the STRICT pixels outside the
# reference (none when STRICT is "-"), and the reference's area. PRESENT may
# take in more than the character (the overlay can lie on it), STRICT only
# what nothing else on the screen looks like.
match_mask() {
  local gif=$3
  convert "$gif" -coalesce -threshold 50% null: "$1" -compose minus_src -layers composite \
    -format '%[fx:mean*w*h]\n' info: >"$1.missed"
  if [ "$2" = - ]; then
    sed 's/.*/0/' "$1.missed" >"$1.extra"
  else
    convert "$gif" -coalesce -threshold 50% null: "$2" -compose minus_dst -layers composite \
      -format '%[fx:mean*w*h]\n' info: >"$1.extra"
  fi
  convert "$gif" -coalesce -threshold 50% -format '%[fx:mean*w*h]\n' info: >"$1.area"
  paste "$1.missed" "$1.extra" "$1.area" | awk '{ printf "%d %d %d %d\n", NR, $1, $2, $3 }'
}

# best MATCHES: the line of match_mask's output with the fewest missed and
# extra pixels against the area, that share appended.
best() {
  awk '$4 > 0 { s = ($2 + $3) / $4; if (!n++ || s < b) { b = s; l = $0 } } END { if (n) printf "%s %.4f\n", l, b }' "$1"
}

# Ticks the saver's trace shows, and the frame step of its first clip.
trace_ticks() { tr -d '\r' <"$1" | grep -c -- '---- skn' || true; }
trace_step() { tr -d '\r' <"$1" | grep -- '---- skn' | awk 'NR == 1 { a = $1 } NR == 2 { printf "%.6f", $1 - a; exit }'; }
