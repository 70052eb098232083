#!/usr/bin/env bash
# CPU and memory of `orvae -root` on Xvfb at 1920x1080, side by side with
# three of xscreensaver's GL modules at the same pacing (a frame every 20 ms:
# --delay 20000), each on an Xvfb of its own:
#   - CPU over SECONDS (20) after a 2-second warm-up: the program with all its
#     threads (and children it has waited for), and Xvfb's own, in % of one core
#   - peak resident memory (VmHWM) of the program and of Xvfb
#   - frames presented per second (glXSwapBuffers and eglSwapBuffers counted by
#     a preloaded library), CPU per frame, and start-up to the first frame
# xscreensaver's delay is a pause after each frame, so its modules present
# fewer than 50 frames a second at it; CPU per frame compares them fairly.
# then orvae again with every core kept busy, for the frames it draws under load.
#   bench/x11_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${2:-20}
warmup=2
orvae=$(readlink -f "$build/src/orvae")
modules=/usr/libexec/xscreensaver
[ -x "$orvae" ] || { echo "no $orvae: build the release tree first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orvae-bench.XXXXXX")
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -shared -fPIC -o "$work/swap_count.so" bench/x11_swap_count.c -ldl
hz=$(getconf CLK_TCK)

cpu_ticks() {  # utime + stime + waited-for children's, all threads
  awk '{ print $14 + $15 + $16 + $17 }' "/proc/$1/stat"
}
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
swaps() {  # count loaded first last of PID, zeros before its first frame
  cat "$work/swaps.$1" 2>/dev/null || echo "0 0 0 0"
}

start_xvfb() {
  : >"$work/display"
  Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp -noreset 9>"$work/display" >/dev/null 2>&1 </dev/null &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  display=":$(tr -d '\n' <"$work/display")"
}

hogs=()
# measure NAME COMMAND...: one line of the table.
measure() {
  local name=$1
  shift
  start_xvfb
  DISPLAY=$display LD_PRELOAD="$work/swap_count.so" SWAP_COUNT_DIR="$work" "$@" >/dev/null 2>&1 </dev/null &
  local pid=$!
  pids+=("$pid")
  sleep "$warmup"
  local p0 x0 s0
  p0=$(cpu_ticks "$pid")
  x0=$(cpu_ticks "$xvfb")
  read -r s0 _ <<<"$(swaps "$pid")"
  sleep "$seconds"
  local p1 x1 s1 loaded first
  p1=$(cpu_ticks "$pid")
  x1=$(cpu_ticks "$xvfb")
  read -r s1 loaded first _ <<<"$(swaps "$pid")"
  local peak xpeak
  peak=$(peak_kb "$pid")
  xpeak=$(peak_kb "$xvfb")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  awk -v n="$name" -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v hz="$hz" -v t="$seconds" -v f=$((s1 - s0)) \
    -v m="$peak" -v xm="$xpeak" -v l="$loaded" -v fi="$first" 'BEGIN {
      startup = fi > 0 ? sprintf("%.0f", (fi - l) / 1e6) : "-"
      perframe = f > 0 ? sprintf("%.1f", 1000 * p / hz / f) : "-"
      printf "%-22s %8.1f %8.1f %10.1f %10.1f %8.1f %9s %10s\n", n, 100 * p / hz / t, 100 * x / hz / t, m / 1024,
             xm / 1024, f / t, perframe, startup
    }'
}

echo "Xvfb 1920x1080x24, ${seconds} s after ${warmup} s of warm-up, $(nproc) cores: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "CPU in % of one core; memory: peak resident MiB; CPU/frame: the program's ms of CPU per frame presented;"
echo "start-up: ms from loading to the first frame"
printf '%-22s %8s %8s %10s %10s %8s %9s %10s\n' program CPU Xvfb-CPU memory Xvfb-mem frames/s CPU/frame start-up
measure "orvae -root" "$orvae" -root
for module in juggler3d sproingies glslideshow; do
  if [ -x "$modules/$module" ]; then
    measure "$module" "$modules/$module" --root --delay 20000
  else
    printf '%-22s (not installed: xscreensaver-gl, xscreensaver-gl-extra)\n' "$module"
  fi
done

# Every core busy with a loop of its own, at the same priority.
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  hogs+=($!)
  pids+=($!)
done
measure "orvae -root, loaded" "$orvae" -root
for p in "${hogs[@]}"; do kill "$p"; done
