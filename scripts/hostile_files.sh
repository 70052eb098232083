#!/usr/bin/env bash
# Puts each kind of hostile thing at the per-user settings path and runs the
# saver against it: the headless host for 100 ticks and the X11 program's
# -print-settings. Prints one line a case: the exit status, the seconds the
# run took, the character it chose and what the store said. Nothing here may
# hang (each run has a 20 s limit) or end other than with status 0.
#
# Usage: scripts/hostile_files.sh [BUILD_DIR]   (default build/release)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
headless=$build/src/orvae-headless
x11=$build/src/orvae
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

header='Windows Registry Editor Version 5.00'
key='[HKEY_CURRENT_USER\Software\Kestavo\Orvae SS OpenGL Type]'

# make_case KIND FOLDER: the settings file of FOLDER (an XDG_CONFIG_HOME)
# made into KIND.
make_case() {
  local kind=$1 folder=$2
  local file="$folder/Kestavo/Orvae SS OpenGL Type.reg"
  mkdir -p "$folder/Kestavo"
  case $kind in
    fifo) mkfifo "$file" ;;
    device) ln -s /dev/zero "$file" ;;
    socket) python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$file" ;;
    folder) mkdir "$file" ;;
    huge) head -c 2000000 /dev/urandom >"$file" ;;
    huge-sparse) truncate -s 4G "$file" ;;
    link-to-file)
      printf '%s\n\n%s\n"Character Type"=dword:00000002\n' "$header" "$key" >"$folder/real.reg"
      ln -s "$folder/real.reg" "$file" ;;
    link-dangling) ln -s "$folder/nowhere.reg" "$file" ;;
    link-loop) ln -s "$file" "$file" ;;
    utf16-export)
      printf '%s\r\n\r\n%s\r\n"Character Type"=dword:00000002\r\n' "$header" "$key" | iconv -f UTF-8 -t UTF-16LE |
        { printf '\xff\xfe'; cat; } >"$file" ;;
    regedit4) printf 'REGEDIT4\n\n%s\n"Character Type"=dword:00000002\n' "$key" >"$file" ;;
    garbage) head -c 4096 /dev/urandom >"$file" ;;
    truncated) printf '%s\n\n%s\n"Character Type"=dword:0000000' "$header" "$key" | head -c 90 >"$file" ;;
    extremes)
      printf '%s\n\n%s\n"Character Type"=dword:ffffffff\n"Animation Speed"=dword:80000000\n"BG Speed"=dword:7fffffff\n' \
        "$header" "$key" >"$file" ;;
    empty) : >"$file" ;;
  esac
}

printf '%-14s %-5s %-8s %-11s %s\n' case exit seconds character "the store said"
status=0
for kind in fifo device socket folder huge huge-sparse link-to-file link-dangling link-loop utf16-export regedit4 \
  garbage truncated extremes empty; do
  folder=$work/$kind
  make_case "$kind" "$folder"
  start=$(date +%s%N)
  trace=$(XDG_CONFIG_HOME=$folder timeout 20 "$headless" run --ticks 100 --size 64x48 --seed 1 --trace 2>/dev/null)
  rc=$?
  seconds=$(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.2f", ns / 1e9 }')
  character=$(printf '%s\n' "$trace" | grep -o -m1 'selchara:[0-9]*' | cut -d: -f2)
  said=$(XDG_CONFIG_HOME=$folder timeout 20 "$x11" -print-settings 2>&1 >/dev/null | head -n 1 |
    sed 's#.*OpenGL Type.reg: ##; s#.*OpenGL Type.reg ##')
  printf '%-14s %-5s %-8s %-11s %s\n' "$kind" "$rc" "$seconds" "${character:-?}" "${said:-(no message)}"
  [ "$rc" = 0 ] || status=1
done
exit $status
