# Sourced by every end-to-end shell test, X11 and Wine alike (through the
# host's own lib.sh): counting checks, waiting for conditions, ending what
# the test started by PID, and an X server of the test's own.
set -euo pipefail

failures=0
started=() # every process a test starts, ended by PID on the way out

pass() { echo "ok: $*"; }
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# check DESCRIPTION COMMAND...: passes when the command succeeds.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# finish [WHERE]: the test's verdict, and where its logs are when it failed.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed${1:+; logs and screenshots in $1}" >&2
    exit 1
  fi
  echo "all checks passed"
}

# Floating-point comparison for awk-style expressions: fcmp "0.3 < 0.5".
fcmp() { awk "BEGIN { exit !($1) }"; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# running PID: still running. A child that has exited stays a zombie until
# waited for; it counts as gone.
running() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# wait_until SECONDS COMMAND...: until COMMAND succeeds, tried every 50 ms;
# fails when it still does not after SECONDS. The limits are generous: a
# loaded machine is slow, a right answer comes early.
wait_until() {
  local limit_ms=$(($1 * 1000)) t0
  shift
  t0=$(now_ms)
  until "$@"; do
    [ $(($(now_ms) - t0)) -le "$limit_ms" ] || return 1
    sleep 0.05
  done
}

# stop_started: ends what this test started and is still running, asked
# first, killed when it does not go within two seconds.
stop_started() {
  local p
  for p in "${started[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${started[@]}"; do
    wait_until 2 eval '! running '"$p" || kill -9 "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
}

# start_xvfb STATE_DIR ARGS...: an Xvfb of the test's own, on a display it
# picks itself (-displayfd), so that tests can run side by side. Sets
# private_display (":N") and private_pid; the server ends with the test.
start_xvfb() {
  local dir=$1 fdfile
  shift
  fdfile=$(mktemp "$dir/xvfb.XXXXXX")
  Xvfb -displayfd 9 -nolisten tcp -noreset "$@" 9>"$fdfile" >"$fdfile.log" 2>&1 </dev/null &
  private_pid=$!
  started+=("$private_pid")
  wait_until 30 eval '[ -s "'"$fdfile"'" ] || ! running '"$private_pid" || true
  private_display=":$(tr -d '\n' <"$fdfile")"
  if [ "$private_display" = ":" ]; then
    echo "Xvfb did not start: $(cat "$fdfile.log")" >&2
    exit 1
  fi
}
