#!/usr/bin/env bash
# Frames shown by copying only what changed out of a back buffer that is
# never swapped: the same on every tick as the whole frame swapped, read
# back from the X server, on a server of its own.
source "$(dirname "$0")/lib.sh"
[ -n "${PRESENT_TESTS:-}" ] || { echo "no x11_present_tests in this build" >&2; exit 77; }
start_private_xvfb -screen 0 640x480x24
check "what the window shows" env DISPLAY="$private_display" ${ORVAE_PRELOAD:+"LD_PRELOAD=$ORVAE_PRELOAD"} \
  "$PRESENT_TESTS" --gtest_brief=1
finish
