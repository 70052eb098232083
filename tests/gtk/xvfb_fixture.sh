#!/usr/bin/env bash
# xvfb_fixture.sh start|stop STATE
# The X server of the settings window's tests. start runs Xvfb on a display
# it chooses itself (-displayfd) and writes "display=:N" and "pid=P" to
# STATE; stop ends that Xvfb, and only that one.
set -euo pipefail
mode=$1
state=$2

end_server() {
  [ -f "$state" ] || return 0
  local pid
  pid=$(sed -n 's/^pid=//p' "$state")
  if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
    kill "$pid"
    for _ in $(seq 100); do
      [ -d "/proc/$pid" ] || break
      sleep 0.05
    done
  fi
  rm -f "$state" "$state.display" "$state.log"
}

if [ "$mode" = stop ]; then
  end_server
  exit 0
fi
[ "$mode" = start ] || { echo "usage: $0 start|stop STATE" >&2; exit 2; }

end_server
mkdir -p "$(dirname "$state")"
: >"$state.display"
# 24-bit colour for the saver's visual; detached from ctest's pipes.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$state.display" </dev/null >"$state.log" 2>&1 &
pid=$!
for _ in $(seq 200); do
  [ -s "$state.display" ] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$state.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$state.display" ]; then
  kill "$pid"
  echo "Xvfb chose no display in 10 s" >&2
  exit 1
fi
printf 'display=:%s\npid=%s\n' "$(tr -d '[:space:]' <"$state.display")" "$pid" >"$state"
cat "$state"
