#!/usr/bin/env bash
# The setup program, silent as an administrator runs it: orvae.scr in the
# system folder, the uninstall entry, the current user's screen saver when
# asked (and what was selected before given back on removal), /s from the
# installed path, and a silent uninstall that leaves only the user's
# settings key behind.
source "$(dirname "$0")/lib.sh"
e2e_begin installer
: "${ORVAE_SETUP:?}"

c_drive="$WINEPREFIX/drive_c"
system_scr="$c_drive/windows/system32/orvae.scr"
other_scr="$c_drive/windows/system32/orvae-test-other.scr"
program_dir="$c_drive/Program Files/Orvae"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvae'
desktop_key='HKCU\Control Panel\Desktop'
installed='C:\windows\system32\orvae.scr'

# export KEY FILE: the key as a UTF-8 .reg text, or nothing when it is missing.
export_key() {
  rm -f "$2.utf16"
  if wine reg export "$1" "$2.utf16" /y >/dev/null 2>&1; then
    iconv -f UTF-16 -t UTF-8 "$2.utf16" | tr -d '\r' >"$2"
  else
    : >"$2"
  fi
}
# value FILE NAME: a string value of an exported key.
value() { awk -v n="\"$2\"" -F= '$1 == n { sub(/^[^=]*=/, ""); gsub(/^"|"$/, ""); gsub(/\\"/, "\""); gsub(/\\\\/, "\\"); print }' "$1"; }
entry_exists() { wine reg query "$uninstall_key" >/dev/null 2>&1; }
entry_gone() { ! entry_exists; }
# The files of the prefix a setup could touch, without the temporary ones.
prefix_files() {
  (cd "$c_drive" && find . -path ./users -prune -o -path ./windows/temp -prune -o -print | sort)
}
# until_gone SECONDS PATH...: waits until none of the paths exists.
until_gone() {
  local limit=$1 start
  shift
  start=$(date +%s.%N)
  while :; do
    local left=0 p
    for p in "$@"; do [ -e "$p" ] && left=1; done
    [ "$left" = 0 ] && return 0
    fcmp "$(date +%s.%N) - $start > $limit" && return 1
    sleep 0.1
  done
}

# install NAME ARGS...: runs the setup silently; sets install_seconds.
install() {
  local name=$1 start
  shift
  start=$(date +%s.%N)
  spawn setup_pid "$out/$name-setup" wine "$ORVAE_SETUP" /S "$@"
  reap "$setup_pid" 60 || true
  check "$name: the setup ends with 0 (got $status)" [ "$status" = 0 ]
  install_seconds=$(awk "BEGIN { printf \"%.2f\", $(date +%s.%N) - $start }")
}
# uninstall NAME: the uninstaller hands over to a copy of itself in the
# temporary folder and returns; done is when its files are gone.
uninstall() {
  local start
  start=$(date +%s.%N)
  spawn uninstall_pid "$out/$1-uninstall" wine 'C:\Program Files\Orvae\uninstall.exe' /S
  reap "$uninstall_pid" 60 || true
  check "$1: the uninstaller starts (status $status)" [ "$status" = 0 ]
  check "$1: the saver and the uninstaller are removed" until_gone 60 "$system_scr" "$program_dir"
  # The entry goes last; wait for the copy in the temporary folder to end.
  for _ in $(seq 100); do
    entry_exists || break
    sleep 0.1
  done
  uninstall_seconds=$(awk "BEGIN { printf \"%.2f\", $(date +%s.%N) - $start }")
}

check "the setup program is built" [ -s "$ORVAE_SETUP" ]
echo "setup program: $(stat -c %s "$ORVAE_SETUP") bytes"
settings_key delete-key
prefix_files >"$out/files-before"
export_key "$desktop_key" "$out/desktop-before.reg"
check "no screen saver is selected in the prepared prefix" [ -z "$(value "$out/desktop-before.reg" SCRNSAVE.EXE)" ]

# --- the default: installed and selected -------------------------------------
install default
echo "install: $install_seconds s"
check "orvae.scr is in the system folder, as built" cmp -s "$ORVAE_SCR" "$system_scr"
check "the uninstaller is in Program Files\\Orvae" [ -f "$program_dir/uninstall.exe" ]
export_key "$uninstall_key" "$out/entry.reg"
check "the uninstall entry names the saver: $(value "$out/entry.reg" DisplayName)" \
  [ "$(value "$out/entry.reg" DisplayName)" = "Orvae OpenGL スクリーンセーバー" ]
check "its version is the saver's: $(value "$out/entry.reg" DisplayVersion)" \
  [ "$(value "$out/entry.reg" DisplayVersion)" = "${ORVAE_VERSION:?}" ]
check "its publisher: $(value "$out/entry.reg" Publisher)" [ "$(value "$out/entry.reg" Publisher)" = Kestavo ]
check "it uninstalls with the uninstaller: $(value "$out/entry.reg" UninstallString)" \
  [ "$(value "$out/entry.reg" UninstallString)" = '"C:\Program Files\Orvae\uninstall.exe"' ]
check "and silently: $(value "$out/entry.reg" QuietUninstallString)" \
  [ "$(value "$out/entry.reg" QuietUninstallString)" = '"C:\Program Files\Orvae\uninstall.exe" /S' ]
check "its icon is the saver's" [ "$(value "$out/entry.reg" DisplayIcon)" = "$installed,0" ]
export_key "$desktop_key" "$out/desktop-installed.reg"
check "the saver is the current screen saver: $(value "$out/desktop-installed.reg" SCRNSAVE.EXE)" \
  [ "$(value "$out/desktop-installed.reg" SCRNSAVE.EXE)" = "$installed" ]
check "and screen savers are on" [ "$(value "$out/desktop-installed.reg" ScreenSaveActive)" = 1 ]

# The installed saver runs from where it was put.
xdotool mousemove 400 300
spawn saver_pid "$out/saver" wine "$installed" /s
if await_saver_window "$saver_pid"; then
  scene_shows() {
    screenshot "$out/installed_saver.png"
    colour=$(colour_fraction "$out/installed_saver.png")
    fcmp "$colour > 0.5"
  }
  wait_until 15 scene_shows || true
  check "/s from the system folder shows the scene ($colour in colour)" fcmp "$colour > 0.5"
  check "it ticks" wait_for_line "$out/saver.out" '---- skn' 20
  xdotool key Escape
  reap "$saver_pid" 10 || true
  check "a key ends it with 0 (got $status)" [ "$status" = 0 ]
else
  fail "/s from the system folder shows its window"
fi

settings_key set 'Animation Speed' dword 70
uninstall default
echo "uninstall: $uninstall_seconds s"
prefix_files >"$out/files-after"
check "no file or folder is left behind" diff "$out/files-before" "$out/files-after"
check "the uninstall entry is gone" entry_gone
export_key "$desktop_key" "$out/desktop-after.reg"
check "the screen saver values are as before the install" diff "$out/desktop-before.reg" "$out/desktop-after.reg"
check "the user's settings stay" grep -q $'^Animation Speed\tREG_DWORD\t4\t46000000$' <<<"$(settings_key dump)"

# --- over another saver, twice: removal gives it back ----------------------------
cp "$ORVAE_SCR_NOPF" "$other_scr"
wine reg add "$desktop_key" /v SCRNSAVE.EXE /d 'C:\windows\system32\orvae-test-other.scr' /f >/dev/null 2>&1
wine reg add "$desktop_key" /v ScreenSaveActive /d 0 /f >/dev/null 2>&1
export_key "$desktop_key" "$out/desktop-other.reg"
install over-another
export_key "$desktop_key" "$out/desktop-over.reg"
check "over another saver: ours is selected" [ "$(value "$out/desktop-over.reg" SCRNSAVE.EXE)" = "$installed" ]
# Installing again over itself keeps the saver to give back.
install again
uninstall again
export_key "$desktop_key" "$out/desktop-restored.reg"
check "removal selects the other saver again, as it was" diff "$out/desktop-other.reg" "$out/desktop-restored.reg"

# --- /NOSELECT: installed, the selection left alone ---------------------------
install noselect /NOSELECT
check "/NOSELECT installs the saver" [ -f "$system_scr" ]
export_key "$desktop_key" "$out/desktop-noselect.reg"
check "and leaves the selection as it was" diff "$out/desktop-other.reg" "$out/desktop-noselect.reg"
uninstall noselect
export_key "$desktop_key" "$out/desktop-noselect-after.reg"
check "its removal leaves the other saver selected" diff "$out/desktop-other.reg" "$out/desktop-noselect-after.reg"

rm -f "$other_scr"
wine reg delete "$desktop_key" /v SCRNSAVE.EXE /f >/dev/null 2>&1
wine reg delete "$desktop_key" /v ScreenSaveActive /f >/dev/null 2>&1
settings_key delete-key
e2e_end
