#!/usr/bin/env bash
# Renders the pictures the README opens with: one frame of each character on
# a background, with the headless host of a build, from fixed seeds and the
# default settings, into docs/. They are the one kind of render the
# repository keeps: run this again and commit the result whenever the
# characters, the motion, the pictures or the overlay change.
#
#   scripts/readme_pictures.sh [BUILD_DIR]    (BUILD_DIR: build/release)
#
# 720x540 is the pictures' own 4:3, so they fill the frame unstretched. The
# frames were chosen by eye: the character whole, well placed, mid-stride.
# A frame that no longer shows that after a change of content wants another
# seed or tick (scripts/run.sh --headless and its contact sheet help to find
# one). ImageMagick reduces each to 256 colours to keep the files small.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
host=$build/src/orvae-headless
[[ -x $host ]] || { echo "$0: no headless host at $host (build it first)" >&2; exit 1; }
command -v convert >/dev/null || { echo "$0: needs ImageMagick's convert" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/orvae-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p docs

# name character seed tick
frames=(
  "orvae-boy 1 3 1125"
  "orvae-girl 2 1 300"
)
for entry in "${frames[@]}"; do
  read -r name character seed tick <<<"$entry"
  "$host" run --no-store --seed "$seed" --ticks "$tick" --size 720x540 --set character="$character" \
    --png "$work/$name.png" 2>/dev/null
  convert "$work/$name.png" -dither FloydSteinberg -colors 256 -strip "PNG8:docs/$name.png"
  echo "docs/$name.png: character $character, seed $seed, tick $tick ($(stat -c %s "docs/$name.png") bytes)"
done
