#!/usr/bin/env bash
# The configuration dialog at 96, 144 and 192 DPI: inside the dialog the
# logo's bitmap and place, the ellipsised address and its tooltip, every
# other text whole (orvae_dialog_test); outside it, as a user sees it, the
# logo's drawn size in a screenshot and the whole address in the tooltip
# the pointer brings up over the link.
source "$(dirname "$0")/lib.sh"
e2e_begin dialog_dpi
dprobe() { wine "$ORVAE_E2E_BIN/dialog_probe.exe" "$@" 2>/dev/null | tr -d '\r'; }
field() { printf '%s\n' "$report" | awk -F'\t' -v k="$1" '$1 == k { $1 = ""; sub(/^\t/, ""); print; exit }' OFS='\t'; }
desktop='HKCU\Control Panel\Desktop'

# At 192 DPI the dialog is taller than the tests' 800x600 screen: this test
# has a larger X server inside its own (as the monitors test does), with a
# Wine server of its own whose DPI it may change.
own_server -screen 1024x800 || {
  fail "Xephyr runs on the test display"
  e2e_end
}
# Wine's caption font has no Japanese letters; Windows links one in.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Tahoma /d IPAPGothic /f >/dev/null 2>&1
screen_w=1024 screen_h=800

settings_key delete-key
for dpi in 96 144 192; do
  wine reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  for t in Dialog.TheLogoIsScaledToTheDialogsDpiAndCentredOnItsFrame \
    Dialog.TheAddressEndsInAnEllipsisAndItsTooltipHoldsItWhole Dialog.EveryOtherTextFitsItsControl; do
    dialog_case "$out/${dpi}_$t.log" "$dpi DPI: $t" "$t"
  done

  xdotool mousemove 0 0
  spawn dialog_pid "$out/dialog_$dpi" wine "$ORVAE_SCR" /c
  if ! report=$(dprobe show 20000); then
    fail "$dpi DPI: the dialog appears"
    continue
  fi
  sleep 0.5  # painted
  screenshot "$out/screen_$dpi.png"
  read -r dl dt dr db <<<"$(field dialog)"
  convert "$out/screen_$dpi.png" -crop "$((dr - dl))x$((db - dt))+$dl+$dt" +repage "$out/dialog_$dpi.png"

  # The logo as drawn: what differs from the dialog's face around it.
  read -r pl pt pr pb <<<"$(field picture)"
  read -r w h <<<"$(convert "$out/screen_$dpi.png" -crop "$((pr - pl + 4))x$((pb - pt + 4))+$((pl - 2))+$((pt - 2))" +repage \
    -bordercolor "$(convert "$out/screen_$dpi.png" -format "%[pixel:p{$((pl - 2)),$((pt - 2))}]" info:)" -border 1 \
    -fuzz 4% -trim -format '%w %h' info:)"
  ew=$((120 * dpi / 96)) eh=$((80 * dpi / 96))
  check "$dpi DPI: the logo is drawn ${w}x$h, within 10 % of ${ew}x$eh" \
    fcmp "$w >= $ew * 0.9 && $w <= $ew * 1.1 && $h >= $eh * 0.9 && $h <= $eh * 1.1"

  # Over the link the tooltip shows the whole address.
  read -r ll lt lr lb address <<<"$(field link)"
  xdotool mousemove $(((ll + lr) / 2)) $(((lt + lb) / 2))
  sleep 0.2
  xdotool mousemove $(((ll + lr) / 2 + 2)) $(((lt + lb) / 2))
  tip=$(dprobe tooltip 5000) || true
  IFS=$'\t' read -r _ tl tt tr tb text <<<"$tip"
  check "$dpi DPI: the tooltip over the link shows the whole address: ${text:-none}" \
    [ -n "$address" -a "${text:-}" = "$address" ]
  if [ -n "${tr:-}" ]; then
    check "$dpi DPI: the tooltip is wider than the link ($((tr - tl)) against $((lr - ll)) pixels) and on the screen" \
      [ $((tr - tl)) -gt $((lr - ll)) -a "$tl" -ge 0 -a "$tr" -le "$screen_w" -a "$tb" -le "$screen_h" ]
    screenshot "$out/tooltip_$dpi.png"
  fi
  xdotool mousemove 0 0 key Escape
  reap "$dialog_pid" 10 || true
  check "$dpi DPI: Escape ends the dialog (got $status)" [ "$status" = 2 ]
done
e2e_end
