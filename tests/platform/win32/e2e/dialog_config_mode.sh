#!/usr/bin/env bash
# orvae.scr /c and with no argument: the configuration dialog comes up with
# the stored settings, reads as a user reads it (screenshots), and its exits
# are the process's: Escape and the close box 2 with nothing saved, Enter
# (OK) 1 with the settings saved.
source "$(dirname "$0")/lib.sh"
e2e_begin dialog_config_mode
dprobe() { wine "$ORVAE_E2E_BIN/dialog_probe.exe" "$@" 2>/dev/null | tr -d '\r'; }
field() { printf '%s\n' "$report" | awk -F'\t' -v k="$1" '$1 == k { $1 = ""; sub(/^\t/, ""); print; exit }' OFS='\t'; }

# Wine's caption font has no Japanese letters; Windows links one in.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Tahoma /d IPAPGothic /f >/dev/null 2>&1

# start_dialog LOG ARGS...: the saver in configuration mode, its dialog's
# report in $report.
start_dialog() {
  local log=$1
  shift
  spawn dialog_pid "$log" wine "$ORVAE_SCR" "$@"
  report=$(dprobe show 20000) || {
    fail "the dialog appears for ${*:-no argument}"
    return 1
  }
  sleep 0.5  # painted
}

# The share of pure blue among the pixels of a screen rectangle.
blue_share() {
  convert "$1" -crop "$(($4 - $2))x$(($5 - $3))+$2+$3" -fill black +opaque '#0000ff' -fill white -opaque '#0000ff' \
    -colorspace gray -format '%[fx:mean]' info:
}

settings_key delete-key
start_dialog "$out/c" /c || e2e_end
screenshot "$out/dialog_c.png"
check "the combo box lists the three characters and shows the boy: $(field combo)" \
  [ "$(field combo)" = $'1\tなし|オルヴェ|ミサラ' ]
check "the read-out shows the default speed: $(field readout)" [ "$(field readout)" = "[ 50]" ]
check "the scroll bars sit at 50 and 25" [ "$(field speed),$(field interval)" = "50,25" ]
check "white off, background on, fit off, fade off, logo on: $(field checks)" \
  [ "$(field checks)" = $'0\t1\t0\t0\t1' ]
check "the six background controls are enabled" [ "$(field background-controls)" = 6 ]
read -r ll lt lr lb address <<<"$(field link)"
check "the link shows the address: $address" [ -n "$address" ]
share=$(blue_share "$out/dialog_c.png" "$ll" "$lt" "$lr" "$lb")
check "the link is drawn in pure blue ($share of its pixels)" fcmp "$share > 0.1"
read -r dl dt dr db <<<"$(field dialog)"
check "the dialog is centred on the screen: $dl,$dt-$dr,$db" fcmp "($dl + $dr) / 2 - 400 < 2 && 400 - ($dl + $dr) / 2 < 2"
convert "$out/dialog_c.png" -crop "$((dr - dl))x$((db - dt))+$dl+$dt" +repage "$out/dialog_c_crop.png"
xdotool key Escape
reap "$dialog_pid" 10 || true
check "Escape ends it with 2 (got $status)" [ "$status" = 2 ]
check "and saves nothing" [ "$(settings_key dump)" = no-key ]

# No argument: Down selects the girl in the focused combo box, Enter is OK.
start_dialog "$out/none" || e2e_end
xdotool key Down
sleep 0.3
xdotool key Return
reap "$dialog_pid" 10 || true
check "Enter ends it with 1 (got $status)" [ "$status" = 1 ]
dump=$(settings_key dump)
check "OK saves the eight values as REG_DWORD" [ "$(printf '%s\n' "$dump" | grep -c $'\tREG_DWORD\t4\t')" = 8 ]
check "with the girl chosen" grep -q $'^Character Type\tREG_DWORD\t4\t02000000$' <<<"$dump"
check "and the default speed" grep -q $'^Animation Speed\tREG_DWORD\t4\t32000000$' <<<"$dump"

# Stored values show; the close box saves nothing of a change.
settings_key set 'Animation Speed' dword 500 set 'Display BG' dword 0
start_dialog "$out/stored" /c || e2e_end
screenshot "$out/dialog_stored.png"
check "a stored speed of 500 shows as [100]: $(field readout)" [ "$(field readout)" = "[100]" ]
check "background off disables its six controls" [ "$(field background-controls)" = 0 ]
check "the stored girl is selected: $(field combo)" [ "$(field combo)" = $'2\tなし|オルヴェ|ミサラ' ]
xdotool key Up
boy_selected() {
  report=$(dprobe show 2000)
  [ "$(field combo)" = $'1\tなし|オルヴェ|ミサラ' ]
}
wait_until 10 boy_selected || true
check "Up selects the boy: $(field combo)" [ "$(field combo)" = $'1\tなし|オルヴェ|ミサラ' ]
read -r _ cx cy <<<"$(dprobe close-box 5000)"
xdotool mousemove "$cx" "$cy" click 1
reap "$dialog_pid" 10 || true
check "the close box ends it with 2 (got $status)" [ "$status" = 2 ]
check "and leaves the stored speed" grep -q $'^Animation Speed\tREG_DWORD\t4\tf4010000$' <<<"$(settings_key dump)"
check "and the stored character" grep -q $'^Character Type\tREG_DWORD\t4\t02000000$' <<<"$(settings_key dump)"
check "no dialog is left" [ "$(dprobe show 0)" = no-dialog ]

settings_key delete-key
e2e_end
