#!/usr/bin/env bash
# The saver side by side with xscreensaver's GL hacks, in one run: for each
# size an Xvfb of that size, then `orvae -root` and each installed peer
# (at -delay 20000) one after the other on its root window, each for the
# same time (or each on a fresh Xvfb of its own, --server-each). Frames are counted at the program's buffer swaps (the counter
# bench/x11_swap_count.c, preloaded), CPU from the kernel's per-process
# accounting (all threads, ended ones included) over the measured stretch
# only, the start-up from the program's loading to its first swap, peak
# resident memory of the program and of Xvfb (VmHWM; the server's is its
# peak so far unless each program has a server of its own).
# xscreensaver's delay is a pause after each frame, so its hacks swap fewer
# than 50 frames a second at it; CPU per frame compares them fairly.
# Rendering is Mesa's, whatever it picks (llvmpipe without a GPU);
# LP_NUM_THREADS and the like pass through from the caller.
#
# usage: bench/peers.sh [--sizes 1280x720,1920x1080] [--seconds 10]
#                       [--warmup 3] [--build build/release]
#                       [--also LABEL=BUILD_DIR]...
#                       [--peers "juggler3d sproingies glslideshow"]
#                       [--orvae-args "-no-logo ..."] [--startup-runs N]
#                       [--full-redraw-row] [--loaded-row] [--server-each]
# --full-redraw-row adds the same orvae drawing every frame whole
# (ORVAE_FULL_REDRAW=1, as on a context without framebuffer objects) as a
# row "orvae-full", measured right after the first. --also adds the orvae
# of another build as a row of its own (a branch to compare with, say),
# measured right after those. --startup-runs N
# also starts each orvae N more times, each ended at its first swap, and
# prints the start-up's min, median and max; --peers "" leaves the peers out.
# --loaded-row adds orvae once more with every processor kept busy by a loop
# of its own ("orvae-loaded"), for the frames it still swaps under load.
# --server-each starts a fresh Xvfb for every row, so that the server's CPU
# and memory are that program's alone.
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=1280x720,1920x1080
seconds=10
warmup=3
build=build/release
also=()
peers="juggler3d sproingies glslideshow"
orvae_args=""
startup_runs=0
full_row=0
loaded_row=0
server_each=0
hack_dir=/usr/libexec/xscreensaver
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --also) also+=("$2"); shift 2 ;;
    --peers) peers=$2; shift 2 ;;
    --orvae-args) orvae_args=$2; shift 2 ;;
    --startup-runs) startup_runs=$2; shift 2 ;;
    --full-redraw-row) full_row=1; shift ;;
    --loaded-row) loaded_row=1; shift ;;
    --server-each) server_each=1; shift ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "peers.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

orvae=$build/src/orvae
[ -x "$orvae" ] || { echo "peers.sh: no $orvae; build the release preset first" >&2; exit 1; }
for a in "${also[@]}"; do
  [ -x "${a#*=}/src/orvae" ] || { echo "peers.sh: no ${a#*=}/src/orvae" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "peers.sh: Xvfb is not installed (apt-get install xvfb)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
prog_pid=""
hogs=()
cleanup() {
  stop_hogs
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null && wait "$prog_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Every processor busy with a loop of its own, at the same priority.
start_hogs() {
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    hogs+=($!)
  done
}
stop_hogs() {
  local p
  for p in "${hogs[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${hogs[@]}"; do wait "$p" 2>/dev/null || true; done
  hogs=()
}

cc -O2 -shared -fPIC -o "$work/swap_count.so" bench/x11_swap_count.c -ldl
# Every program starts from its defaults: no settings file of the caller's.
mkdir -p "$work/home"
ticks_per_second=$(getconf CLK_TCK)

now_ns() { date +%s%N; }
# utime + stime of a process and of the children it has waited for, in clock ticks.
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13 + $14 + $15}'; }
peak_rss_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
# The counter's line for PID: swaps, then monotonic ns of loading, of the
# first and of the last swap; zeros before the first.
swaps() { cat "$work/swaps.$1" 2>/dev/null || echo "0 0 0 0"; }

free_display() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  echo $n
}

start_xvfb() {
  local size=$1
  display_number=$(free_display)
  Xvfb ":$display_number" -screen 0 "${size}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$display_number" ] && return 0
    sleep 0.05
  done
  echo "peers.sh: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
}

stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

# measure NAME COMMAND...: one row of "name fps prog_ms xvfb_ms prog_core
# xvfb_core rss_mb startup_ms xvfb_rss_mb".
measure() {
  local name=$1
  shift
  env HOME="$work/home" XDG_CONFIG_HOME= DISPLAY=":$display_number" SWAP_COUNT_DIR="$work" \
    LD_PRELOAD="$work/swap_count.so" "$@" >"$work/$name.log" 2>&1 </dev/null &
  prog_pid=$!
  sleep "$warmup"
  if ! kill -0 "$prog_pid" 2>/dev/null; then
    echo "peers.sh: $name ended early:" >&2
    cat "$work/$name.log" >&2
    prog_pid=""
    return 1
  fi
  local t0 s0 p0 x0 t1 s1 p1 x1 rss xrss loaded first
  t0=$(now_ns); read -r s0 _ <<<"$(swaps "$prog_pid")"; p0=$(cpu_ticks "$prog_pid"); x0=$(cpu_ticks "$xvfb_pid")
  sleep "$seconds"
  t1=$(now_ns); read -r s1 loaded first _ <<<"$(swaps "$prog_pid")"; p1=$(cpu_ticks "$prog_pid")
  x1=$(cpu_ticks "$xvfb_pid")
  rss=$(peak_rss_kb "$prog_pid")
  xrss=$(peak_rss_kb "$xvfb_pid")
  kill "$prog_pid" 2>/dev/null || true
  wait "$prog_pid" 2>/dev/null || true
  prog_pid=""
  awk -v name="$name" -v t="$((t1 - t0))" -v frames="$((s1 - s0))" -v p="$((p1 - p0))" -v x="$((x1 - x0))" \
    -v hz="$ticks_per_second" -v rss="$rss" -v xrss="$xrss" -v first="$first" -v loaded="$loaded" 'BEGIN {
      secs = t / 1e9
      fps = frames / secs
      pms = frames ? p * 1000 / hz / frames : 0
      xms = frames ? x * 1000 / hz / frames : 0
      startup = first > 0 ? (first - loaded) / 1e6 : -1
      printf "%s %.1f %.2f %.2f %.1f %.1f %.1f %.0f %.1f\n", name, fps, pms, xms, 100 * p / hz / secs, 100 * x / hz / secs,
             rss / 1024, startup, xrss / 1024
    }'
}

# startup_series NAME COMMAND...: $startup_runs starts to the first swap,
# each program ended there; one line of min, median and max in ms.
startup_series() {
  local name=$1 line loaded first
  shift
  : >"$work/startups"
  for _ in $(seq "$startup_runs"); do
    rm -f "$work"/swaps.*
    env HOME="$work/home" XDG_CONFIG_HOME= DISPLAY=":$display_number" SWAP_COUNT_DIR="$work" \
      LD_PRELOAD="$work/swap_count.so" "$@" >"$work/$name.log" 2>&1 </dev/null &
    prog_pid=$!
    first=0
    for _ in $(seq 500); do
      # The counter makes its file at loading and fills it at the first swap.
      read -r _ loaded first _ <<<"$(swaps "$prog_pid")"
      first=${first:-0}
      [ "$first" != 0 ] && break
      kill -0 "$prog_pid" 2>/dev/null || break
      sleep 0.01
    done
    kill "$prog_pid" 2>/dev/null || true
    wait "$prog_pid" 2>/dev/null || true
    prog_pid=""
    if [ "$first" = 0 ]; then
      echo "peers.sh: $name swapped no frame:" >&2
      cat "$work/$name.log" >&2
      return 1
    fi
    echo "$(((first - loaded) / 1000))" >>"$work/startups"
  done
  sort -n "$work/startups" | awk -v name="$name" '{ t[NR] = $1 / 1000 } END {
    median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "start-up of %s, %d runs: min %.1f ms, median %.1f ms, max %.1f ms\n", name, NR, t[1], median, t[NR]
  }'
}

print_table() {
  awk '
    { name[NR] = $1; fps[NR] = $2; pms[NR] = $3; xms[NR] = $4; pc[NR] = $5; xc[NR] = $6; rss[NR] = $7; up[NR] = $8
      xrss[NR] = $9
      if ($1 == "juggler3d") { jp = $3; jt = $3 + $4 } }
    END {
      printf "%-12s %7s %9s %9s %7s %7s %9s %8s %8s %9s %9s\n", "program", "fps", "cpu ms/f", "xvfb ms/f", "%core",
             "xvfb %", "peak MB", "xvfb MB", "start ms", "÷jug cpu", "÷jug +X"
      for (i = 1; i <= NR; ++i) {
        r1 = jp > 0 ? sprintf("%.2f", pms[i] / jp) : "-"
        r2 = jt > 0 ? sprintf("%.2f", (pms[i] + xms[i]) / jt) : "-"
        printf "%-12s %7.1f %9.2f %9.2f %7.1f %7.1f %9.1f %8.1f %8s %9s %9s\n", name[i], fps[i], pms[i], xms[i], pc[i],
               xc[i], rss[i], xrss[i], (up[i] >= 0 ? up[i] : "-"), r1, r2
      }
    }' "$1"
}

# row NAME COMMAND...: measure, on a server of its own with --server-each.
row() {
  if [ "$server_each" = 1 ]; then start_xvfb "$size"; fi
  measure "$@" || true
  if [ "$server_each" = 1 ]; then stop_xvfb; fi
}

echo "peers.sh: ${seconds} s measured after ${warmup} s of warm-up per program; $(nproc) processors" \
  "($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')); LP_NUM_THREADS=${LP_NUM_THREADS-unset}"
IFS=, read -r -a size_list <<<"$sizes"
for size in "${size_list[@]}"; do
  [ "$server_each" = 1 ] || start_xvfb "$size"
  rows=$work/rows
  : >"$rows"
  # shellcheck disable=SC2086
  row orvae "$orvae" -root $orvae_args >>"$rows"
  if [ "$full_row" = 1 ]; then
    # shellcheck disable=SC2086
    row orvae-full env ORVAE_FULL_REDRAW=1 "$orvae" -root $orvae_args >>"$rows"
  fi
  for a in "${also[@]}"; do
    # shellcheck disable=SC2086
    row "${a%%=*}" "${a#*=}/src/orvae" -root $orvae_args >>"$rows"
  done
  for peer in $peers; do
    if [ -x "$hack_dir/$peer" ]; then
      row "$peer" "$hack_dir/$peer" -root -delay 20000 >>"$rows"
    else
      echo "peers.sh: $peer is not installed (apt-get install xscreensaver-gl): skipped" >&2
    fi
  done
  if [ "$loaded_row" = 1 ]; then
    start_hogs
    # shellcheck disable=SC2086
    row orvae-loaded "$orvae" -root $orvae_args >>"$rows"
    stop_hogs
  fi
  [ "$server_each" = 1 ] && [ "$startup_runs" -gt 0 ] && start_xvfb "$size"
  startups=$work/startups_$size
  : >"$startups"
  if [ "$startup_runs" -gt 0 ]; then
    # shellcheck disable=SC2086
    startup_series orvae "$orvae" -root $orvae_args >>"$startups" || true
    if [ "$full_row" = 1 ]; then
      # shellcheck disable=SC2086
      startup_series orvae-full env ORVAE_FULL_REDRAW=1 "$orvae" -root $orvae_args >>"$startups" || true
    fi
    for a in "${also[@]}"; do
      # shellcheck disable=SC2086
      startup_series "${a%%=*}" "${a#*=}/src/orvae" -root $orvae_args >>"$startups" || true
    done
  fi
  [ -n "$xvfb_pid" ] && stop_xvfb
  echo
  echo "$size on Xvfb"
  [ -s "$rows" ] && print_table "$rows"
  cat "$startups"
done
echo
echo "cpu ms/f: CPU of the program per frame it swapped, all threads; xvfb ms/f: the X server's per that frame;"
echo "%core: of one processor; peak MB, xvfb MB: peak resident memory of the program and of the X server;"
echo "start ms: loading to the first swap; ÷jug: cpu per frame over juggler3d's (+X: with Xvfb's)"
