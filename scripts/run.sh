#!/usr/bin/env bash
# Builds the release tree and writes a 10-second preview of the saver with the
# default settings: 500 ticks at 50 ticks per second, as an animated GIF of
# every 2nd frame, a contact sheet and the last frame as PNG.
# Extra arguments go to 'orvae-headless run' (e.g. --set character=2).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target orvae-headless

out=build/preview
mkdir -p "$out"
build/release/src/orvae-headless run --no-store --ticks 500 --size 640x480 \
  --gif "$out/preview.gif" --every 2 --sheet "$out/sheet.png" --png "$out/last.png" "$@"

echo "preview: $(pwd)/$out/preview.gif (10 s), $(pwd)/$out/sheet.png, $(pwd)/$out/last.png"
