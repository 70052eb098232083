#!/usr/bin/env bash
# The configuration dialog's procedure on orvae.scr's dialog 2003, through
# orvae_dialog_test: every test in a process of its own, as the host shows
# the dialog once per process.
source "$(dirname "$0")/lib.sh"
e2e_begin dialog_procedure

program="$ORVAE_E2E_BIN/orvae_dialog_test.exe"
scr="--scr=$(winpath "$ORVAE_SCR")"
# "Suite." lines, then "  Case" lines (a parameter's description after "#").
mapfile -t tests < <(wine "$program" "$scr" --gtest_list_tests 2>/dev/null | tr -d '\r' |
  awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
check "the test program lists its tests (${#tests[@]})" [ "${#tests[@]}" -gt 10 ]

settings_key delete-key
for t in "${tests[@]}"; do
  dialog_case "$out/${t//\//_}.log" "$t" "$t"
done
settings_key delete-key
e2e_end
