#!/usr/bin/env bash
# A display that offers no pixel format of the saver's table: the saver ends
# with status 1, full-screen and in a preview, having written nothing.
source "$(dirname "$0")/lib.sh"
e2e_begin pixel_format

settings_key delete-key
spawn pid "$out/fullscreen" wine "$ORVAE_SCR_NOPF" /s
reap "$pid" 15 || true
check "/s ends with status 1 (got $status after ${elapsed}s)" [ "$status" = 1 ]
check "/s leaves no window" no_saver_window 2000
check "/s writes no trace" [ ! -s "$out/fullscreen.out" ]

spawn host_pid "$out/host" wine "$ORVAE_E2E_BIN/preview_host.exe" 200 150 15000 0
wait_for_line "$out/host.out" '^client' 20 || fail "the preview parent appears"
read -r _ parent _ <<<"$(line_of "$out/host.out" parent)"
spawn pid "$out/preview" wine "$ORVAE_SCR_NOPF" /p "$parent"
reap "$pid" 15 || true
check "/p ends with status 1 (got $status after ${elapsed}s)" [ "$status" = 1 ]
check "/p writes no trace" [ ! -s "$out/preview.out" ]
kill "$host_pid" 2>/dev/null || true
check "the registry was not touched" [ "$(settings_key dump)" = no-key ]
e2e_end
