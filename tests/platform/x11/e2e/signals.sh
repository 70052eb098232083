#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP mid-run: the program ends cleanly and at once
# with status 0 and, in a sanitizer build, without a report. "At once" is
# judged generously here, so that a loaded machine does not fail it: a
# program that waits for a timeout still does. The 100 ms goal is measured
# on a quiet machine by bench/stop_latency.sh.
source "$(dirname "$0")/lib.sh"
use_own_display
limit_ms=${SIGNAL_EXIT_LIMIT_MS:-1000}

for run in "-root TERM" "-root INT" "-root HUP" "-window TERM" "-fullscreen TERM"; do
  read -r mode signal <<<"$run"
  name="${mode#-}-$signal"
  start_orvae "$name" "$mode" -fps
  pid=$last_pid
  # Every mode shows the picture in the middle of the single 1280x720 screen.
  wait_for_scene 960x720+160+0 || true
  if ! alive "$pid"; then
    fail "$mode did not start: $(cat "$work/$name.err")"
    continue
  fi
  if stop_by_signal "$pid" "$signal"; then
    check "$mode, SIG$signal: status 0" [ "$exit_status" -eq 0 ]
    check "$mode, SIG$signal: ended in ${exit_ms} ms (at most $limit_ms)" [ "$exit_ms" -le "$limit_ms" ]
    check "$mode, SIG$signal: no sanitizer report" no_sanitizer_report "$work/$name.err"
    check "$mode, SIG$signal: nothing on standard error" [ ! -s "$work/$name.err" ]
  else
    fail "$mode, SIG$signal: still running after 5 s"
  fi
done
finish
