#!/usr/bin/env bash
# The configuration dialog moved between monitors of 96, 144 and 192 DPI:
# first the dialog as it opens at each DPI is recorded, then from 96 and
# from 144 it is sent to every other DPI and back, and held to those
# records (orvae_dialog_test, DialogDpiChange). The windows before and
# after each move are kept as PNG in the test's folder.
source "$(dirname "$0")/lib.sh"
e2e_begin dialog_dpi_change
desktop='HKCU\Control Panel\Desktop'

# At 192 DPI the dialog is taller than the shared 800x600 screen, and the
# DPI is the prefix's: an X server and a prefix of its own (as dialog_dpi).
own_server -screen 1024x800 || {
  fail "Xephyr runs on the test display"
  e2e_end
}
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Tahoma /d IPAPGothic /f >/dev/null 2>&1

settings_key delete-key
for dpi in 96 120 144 192; do
  wine reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  ORVAE_DIALOG_LAYOUT=$(winpath "$out/layout_$dpi.txt") \
    dialog_case "$out/record_$dpi.log" "$dpi DPI: the layout it opens with is recorded" \
    DialogDpiChange.RecordsTheLayoutItOpensWith
  check "$dpi DPI: a layout of the dialog and its 22 controls" [ "$(wc -l <"$out/layout_$dpi.txt" 2>/dev/null)" = 23 ]
done

for dpi in 96 144; do
  wine reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  mkdir -p "$out/shots_$dpi"
  ORVAE_DIALOG_LAYOUTS=$(winpath "$out") ORVAE_DIALOG_SHOTS=$(winpath "$out/shots_$dpi") \
    dialog_case "$out/move_$dpi.log" "opened at $dpi DPI, moved to the others and back" \
    DialogDpiChange.MovedToAnotherDpiItIsLaidOutAsIfOpenedThere
  for bmp in "$out/shots_$dpi"/*.bmp; do
    [ -e "$bmp" ] && convert "$bmp" -alpha off "${bmp%.bmp}.png" && rm -f "$bmp"
  done
done
dialog_case "$out/same.log" "the same DPI again only moves the dialog" DialogDpiChange.TheSameDpiOnlyMovesIt
settings_key delete-key
e2e_end
