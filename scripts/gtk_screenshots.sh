#!/usr/bin/env bash
# Screenshots of the settings window with its live preview, on an Xvfb of
# their own: English, Japanese, and English over a settings file with a bad
# line and the background off. scripts/gtk_screenshots.sh [OUT_DIR] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-out/screenshots}
build=${2:-build/release}
mkdir -p "$out"
work=$(mktemp -d)
state=$work/xvfb.state
trap 'bash tests/platform/x11/e2e/xvfb_fixture.sh stop "$state"; rm -rf "$work"' EXIT
bash tests/platform/x11/e2e/xvfb_fixture.sh start "$state" >/dev/null
export DISPLAY
DISPLAY=$(sed -n 's/^display=//p' "$state")

shoot() {  # NAME LANG [SETTINGS_TEXT]
  local name=$1 lang=$2 config=$work/$1
  mkdir -p "$config/Kestavo"
  [ -z "${3:-}" ] || printf '%b' "$3" >"$config/Kestavo/Orvae SS OpenGL Type.reg"
  LANG=$lang LC_ALL=$lang XDG_CONFIG_HOME=$config "$build/src/orvae-settings" >"$work/$name.log" 2>&1 &
  local pid=$!
  # Until the preview has drawn for a while: the scene moves on meanwhile.
  sleep 3
  local window
  window=$(xwininfo -root -children | awk '/"Orvae/ {print $1; exit}')
  local geometry
  geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} /Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print w "x" h "+" x "+" y}')
  xwd -root | convert xwd:- -crop "$geometry" +repage "$out/$name.png"
  kill "$pid"
  wait "$pid" || true
  echo "$out/$name.png ($geometry)"
}

shoot settings-en C.UTF-8
shoot settings-ja ja_JP.UTF-8
shoot settings-en-bad-file C.UTF-8 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type]\n"Display BG"=dword:0\n"Adjust BG"=dword:1\n"Character Type"=dword:2\n"BG Speed"=dword:zz\n'
