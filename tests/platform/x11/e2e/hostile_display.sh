#!/usr/bin/env bash
# Displays that stop answering: a stop signal still ends the program at once
# (judged as in signals.sh; bench/stop_latency.sh measures the 100 ms goal). One that never answered at all (the program is still connecting)
# ends it with status 1, as no display was had; a server stopped while the
# program draws, with status 0.
source "$(dirname "$0")/lib.sh"
limit_ms=${SIGNAL_EXIT_LIMIT_MS:-1000}

hold_helper deaf deaf
helper_line deaf || { echo "the stand-in display did not start" >&2; exit 1; }
deaf_display=":$reply"

for run in "-window TERM" "-root HUP" "-window-id=0x200001 INT"; do
  read -r mode signal <<<"$run"
  name="deaf${mode%%=*}-$signal"
  DISPLAY=$deaf_display start_orvae "$name" "$mode"
  pid=$last_pid
  sleep 0.5
  check "$mode on a display that never answers: still connecting at 0.5 s" alive "$pid"
  if stop_by_signal "$pid" "$signal"; then
    check "$mode, never answered, SIG$signal: status 1" [ "$exit_status" -eq 1 ]
    check "$mode, never answered, SIG$signal: ended in ${exit_ms} ms (at most $limit_ms)" [ "$exit_ms" -le "$limit_ms" ]
  else
    fail "$mode, never answered, SIG$signal: still running 5 s after the signal"
    kill -KILL "$pid" 2>/dev/null || true
  fi
done

start_private_xvfb -screen 0 1280x720x24
export DISPLAY=$private_display
for mode in -root -window; do
  name="stopped$mode"
  start_orvae "$name" "$mode"
  pid=$last_pid
  wait_for_scene 960x720+160+0 || true
  kill -STOP "$private_pid"
  sleep 0.5
  if stop_by_signal "$pid" TERM; then
    check "$mode, X server stopped, SIGTERM: status 0" [ "$exit_status" -eq 0 ]
    check "$mode, X server stopped, SIGTERM: ended in ${exit_ms} ms (at most $limit_ms)" [ "$exit_ms" -le "$limit_ms" ]
    check "$mode, X server stopped, SIGTERM: nothing on standard error" [ ! -s "$work/$name.err" ]
  else
    fail "$mode, X server stopped, SIGTERM: still running 5 s after the signal"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  kill -CONT "$private_pid"
done
finish
