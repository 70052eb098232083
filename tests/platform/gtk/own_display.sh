#!/usr/bin/env bash
# own_display.sh PROGRAM ARGS...: runs the settings window's test program
# on an Xvfb of its own (1280x720, black root), so that ctest can run its
# cases side by side. Listing the cases needs no display.
for arg in "$@"; do
  [ "$arg" != --gtest_list_tests ] || exec "$@"
done
# shellcheck source=../../support/e2e_lib.sh
source "$(dirname "$0")/../../support/e2e_lib.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/orvae-gtk.XXXXXX")
trap 'stop_started; rm -rf "$work"' EXIT
start_xvfb "$work" -screen 0 1280x720x24 -br
status=0
DISPLAY=$private_display "$@" || status=$?
exit "$status"
