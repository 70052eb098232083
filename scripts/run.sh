#!/usr/bin/env bash
# Builds the release tree and runs the saver: in a window (orvae) when a
# display is there, else headless for 10 seconds of saver time (500 ticks at
# 50 ticks per second) with the default settings, written as an animated GIF
# of every 2nd frame, a contact sheet and the last frame as PNG. It says which
# it did.
#   scripts/run.sh [orvae options]                 e.g. -character girl -fps
#   scripts/run.sh --headless [run options]        e.g. --set character=2
# Without a display, the arguments go to 'orvae-headless run'.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

headless=0
if [ "${1:-}" = --headless ]; then
  headless=1
  shift
elif [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  headless=1
fi

cmake --preset release >/dev/null
if [ "$headless" -eq 0 ]; then
  cmake --build --preset release -j "$(nproc)" --target orvae
  echo "run: the saver in a window on $DISPLAY (Escape or q closes it)"
  exec build/release/src/orvae -window "$@"
fi

cmake --build --preset release -j "$(nproc)" --target orvae-headless
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no display (DISPLAY is not set), so a headless preview"
else
  echo "run: the display $DISPLAY cannot be reached, so a headless preview"
fi
out=build/preview
mkdir -p "$out"
build/release/src/orvae-headless run --no-store --ticks 500 --size 640x480 \
  --gif "$out/preview.gif" --every 2 --sheet "$out/sheet.png" --png "$out/last.png" "$@"

echo "preview: $(pwd)/$out/preview.gif (10 s), $(pwd)/$out/sheet.png, $(pwd)/$out/last.png"
