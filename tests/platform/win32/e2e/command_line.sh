#!/usr/bin/env bash
# Command lines that run nothing end with -1 (status 255 seen from here) and
# open no window: a preview handle that names no window, is not a number or
# is too large for a handle, the password request, an unknown letter, and a
# command line of 10,000 characters.
source "$(dirname "$0")/lib.sh"
e2e_begin command_line

stale=$(probe stale-handle)
long_x=$(printf 'x%.0s' $(seq 10000))
long_digits=$(printf '9%.0s' $(seq 9997))

# A live parent whose handle plus 2^64 must not be taken for the handle: a
# saver that took it would run in that window and not end.
spawn host_pid "$out/host" wine "$ORVAE_E2E_BIN/preview_host.exe" 200 150 0 60000
wait_for_line "$out/host.out" '^client' 20 || fail "the preview parent appears"
read -r _ parent wrapped <<<"$(line_of "$out/host.out" parent)"

cases=(
  "p-zero|/p 0"
  "p-destroyed-window|/p $stale"
  "l-destroyed-window|/l $stale"
  "p-not-a-number|/p abc"
  "p-too-large|/p 99999999999999999999999999"
  "p-wraps-to-parent|/p $wrapped"
  "p-10000-digits|/p $long_digits"
  "password|/a"
  "password-capital|-A"
  "unknown-letter|/x"
  "unknown-with-number|/z $parent"
  "10000-characters|$long_x"
)
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  # Word splitting on purpose: "/p 0" is two arguments, as a shell gives them.
  read -r -a args <<<"${entry#*|}"
  spawn pid "$out/$name" wine "$ORVAE_SCR" "${args[@]}"
  reap "$pid" 15 || true
  check "$name ends with -1 (status $status after ${elapsed}s)" [ "$status" = 255 ]
done
check "no saver window appeared" no_saver_window 0
kill "$host_pid" 2>/dev/null || true
e2e_end
