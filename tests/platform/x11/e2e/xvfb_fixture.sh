#!/usr/bin/env bash
# xvfb_fixture.sh start|stop STATE_FILE
# An X server for scripts that need one across several programs (the
# settings window's screenshots, its start-up benchmark): started on a free
# display (Xvfb picks it and says which through -displayfd), recorded in
# STATE_FILE, and ended by its PID. The tests start their own (e2e_lib.sh).
set -euo pipefail
action=$1
state=$2

stop() {
  [ -f "$state" ] || return 0
  local pid
  pid=$(sed -n 's/^pid=//p' "$state")
  # Only our Xvfb: the PID may have been reused if it died on its own.
  if [ -n "$pid" ] && grep -q Xvfb "/proc/$pid/cmdline" 2>/dev/null; then
    kill "$pid"
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  fi
  rm -f "$state" "$state.fd"
}

case $action in
  start)
    stop
    mkdir -p "$(dirname "$state")"
    : >"$state.fd"
    # Black root, 1280x720, kept across clients; nothing inherits ctest's pipes.
    Xvfb -displayfd 9 -screen 0 1280x720x24 -br -nolisten tcp -noreset 9>"$state.fd" >"$state.log" 2>&1 </dev/null &
    pid=$!
    for _ in $(seq 200); do
      [ -s "$state.fd" ] && break
      kill -0 "$pid" 2>/dev/null || { echo "Xvfb ended: $(cat "$state.log")" >&2; exit 1; }
      sleep 0.05
    done
    [ -s "$state.fd" ] || { echo "Xvfb did not start" >&2; kill "$pid"; exit 1; }
    printf 'display=:%s\npid=%s\n' "$(tr -d '\n' <"$state.fd")" "$pid" >"$state"
    cat "$state"
    ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop STATE_FILE" >&2; exit 2 ;;
esac
