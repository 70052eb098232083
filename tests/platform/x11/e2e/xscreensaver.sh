#!/usr/bin/env bash
# The real xscreensaver daemon on the shared Xvfb, with a HOME whose
# ~/.xscreensaver lists only orvae: -activate starts it and its picture
# shows, -deactivate stops it with SIGTERM and it exits at once with status
# 0, -cycle twice starts it again, and nothing is left running.
source "$(dirname "$0")/lib.sh"
use_own_display
command -v xscreensaver >/dev/null && command -v xscreensaver-command >/dev/null || {
  echo "xscreensaver is not installed"
  exit 77
}

# The daemon launches modules only for an unprivileged user: everything it
# reads must be theirs to read.
chmod 755 "$work"
mkdir -p "$work/bin" "$work/home"
cp "$ORVAE" "$work/bin/orvae"
chmod 755 "$work/bin/orvae"
module="$work/bin/orvae"
as_user=()
daemon_user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  daemon_user=nobody
  chown nobody:nogroup "$work/home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
cat >"$work/home/.xscreensaver" <<CONF
mode: one
selected: 0
lock: False
splash: False
fade: False
unfade: False
timeout: 0:30:00
cycle: 0:30:00
programs: GL: $module --root \\n
CONF
[ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$work/home/.xscreensaver"
as_daemon_user() { "${as_user[@]}" env HOME="$work/home" DISPLAY="$DISPLAY" "$@"; }
xss() { as_daemon_user xscreensaver-command "$@" >>"$work/command.log" 2>&1 || { echo "xscreensaver-command $*: $(tail -1 "$work/command.log")" >&2; return 1; }; }

reaped="$work/reaped.log"
"$HELPER" reap "$reaped" -- "${as_user[@]}" env HOME="$work/home" DISPLAY="$DISPLAY" \
  xscreensaver -no-splash -verbose >"$work/daemon.log" 2>&1 </dev/null &
reaper=$!
started+=("$reaper")
for _ in $(seq 100); do
  as_daemon_user xscreensaver-command -time >/dev/null 2>&1 && break
  sleep 0.1
done

# module_pids: the running modules' PIDs, found by their unique path.
module_pids() { pgrep -f -x "$module --root" || true; }
wait_for_module() {  # wait_for_module [OLD_PID]: prints the PID of a module other than OLD_PID
  local pid
  for _ in $(seq 100); do
    pid=$(module_pids | grep -vx "${1:-0}" | head -n 1 || true)
    if [ -n "$pid" ]; then
      echo "$pid"
      return 0
    fi
    sleep 0.05
  done
  return 1
}
# ended PID: "exit N" or "signal N", then the wall-clock ms when known, once
# the process has ended: our reaper saw it (its parent had gone first), or
# xscreensaver's own process reaped it and logged how.
ended() {
  local line
  for _ in $(seq 500); do
    line=$(awk -v p="$1" '$1 == p { print $3, $4, $5 }' "$reaped")
    [ -n "$line" ] || line=$(sed -nE "s/.*child pid $1 \(.*\) exited .*with status ([0-9]+).*/exit \1/p;
                                     s/.*child pid $1 \(.*\) .*signal ([0-9]+).*/signal \1/p" "$work/daemon.log")
    if [ -n "$line" ]; then
      echo "$line"
      return 0
    fi
    sleep 0.02
  done
  return 1
}

xss -activate
if pid=$(wait_for_module); then
  pass "-activate starts orvae (pid $pid)"
  check "it runs as the daemon's user" [ "$(stat -c %U "/proc/$pid")" = "$daemon_user" ]
  wait_for_scene 960x720+160+0 || true
  shot "$work/active.png"
  check "the screen shows the scene" shows_scene "$work/active.png" 960x720+160+0
  t0=$(now_ms)
  xss -deactivate
  if end=$(ended "$pid"); then
    read -r how code at <<<"$end"
    check "-deactivate stops it: it exits with status 0 ($how $code)" [ "$how $code" = "exit 0" ]
    check "at once: $((at - t0)) ms after -deactivate" [ $((at - t0)) -lt 500 ]
  else
    fail "-deactivate did not stop it"
  fi
else
  fail "-activate did not start orvae: $(tail -5 "$work/daemon.log")"
fi

# Blanked again, -cycle stops the module and starts the next one, which is
# orvae again.
xss -activate
old=$(wait_for_module) || fail "-activate did not start orvae a second time"
for n in 1 2; do
  xss -cycle
  if pid=$(wait_for_module "$old"); then
    pass "-cycle $n starts it again (pid $pid)"
    if end=$(ended "$old"); then
      check "and the one before it ended with status 0 ($end)" [ "$(cut -d' ' -f1-2 <<<"$end")" = "exit 0" ]
    else
      fail "-cycle $n left the one before it running"
    fi
    old=$pid
  else
    fail "-cycle $n did not start it"
  fi
done
wait_for_scene 960x720+160+0 || true
shot "$work/cycled.png"
check "the scene shows after cycling" shows_scene "$work/cycled.png" 960x720+160+0

xss -exit
if wait_exit "$reaper" 10; then
  pass "the daemon and everything it started have ended"
  [ -n "$old" ] && check "the last module ended with status 0" [ "$(ended "$old" | cut -d' ' -f1-2)" = "exit 0" ]
else
  fail "something was left running: $(pgrep -P "$reaper" -a || true)"
  for p in $(pgrep -P "$reaper" || true); do kill "$p" || true; done
fi
check "no orvae is left" [ -z "$(module_pids)" ]
check "no orvae exited by a signal or with an error" bash -c '! awk "\$2 == \"orvae\" && \$3 \$4 != \"exit0\"" "$0" | grep -q .' "$reaped"
if [ "$failures" -ne 0 ]; then
  echo "--- daemon log"; tail -40 "$work/daemon.log"
  echo "--- reaped"; cat "$reaped"
fi
finish
