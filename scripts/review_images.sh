#!/usr/bin/env bash
# Renders the images a reviewer judges the characters by, with the preview
# tool and the headless host of a build: silhouette filmstrips of every clip of both characters
# (side, front, three-quarter and back rows; black on the picture's grey and
# white on black) and full-screen 1920x1080 frames of both characters on the
# backgrounds, near and far from the camera, black and white.
#
#   scripts/review_images.sh OUTDIR [BUILD_DIR]    (BUILD_DIR: build/release)
#
# Only reads BUILD_DIR; writes OUTDIR (created, its old PNGs replaced).
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 OUTDIR [BUILD_DIR]" >&2
  exit 2
fi
out=$1
build=${2:-build/release}
host=$build/src/orvae-headless
preview=$build/tools/preview/orvae-preview
for program in "$host" "$preview"; do
  if [[ ! -x $program ]]; then
    echo "$0: no $(basename "$program") at $program (build it first)" >&2
    exit 1
  fi
done
command -v convert >/dev/null || { echo "$0: needs ImageMagick's convert" >&2; exit 1; }
mkdir -p "$out"
rm -f "$out"/*.png
jobs=${REVIEW_JOBS:-4}

# Evenly spread frames 0..n-1, at most k of them, the last one included.
spread() {
  local n=$1 k=$2 i list=""
  ((k > n)) && k=$n
  for ((i = 0; i < k; ++i)); do
    list+="${list:+,}$(((n - 1) * i / (k - 1)))"
  done
  echo "$list"
}

# clip name and frame count, as the catalogue names them, and optionally
# the frames a strip spreads over: the boy's walk holds two cycles of 25
# frames, and nine frames spread over both show only two phases.
boy_clips="walk:51:26 run:18 turnAround:17 jump:24 jumpLand:5 jumpRecover:23"
girl_clips="walk:33 run:21 stand:250 walkSlowing:55 stopWalk:24 startRun:16 stopRun:43
  turnAroundA:40 turnAroundB:40 idleA:150 idleB:370"

tasks=()
for who in boy girl; do
  list=boy_clips
  [[ $who == girl ]] && list=girl_clips
  for entry in ${!list}; do
    IFS=: read -r clip n span <<<"$entry"
    tasks+=("strip $who $clip $(spread "${span:-$n}" 9)")
  done
done
# Full-screen frames: seed and tick count pairs that show the character near
# the camera and far from it on different pictures (the slideshow changes
# every few seconds with interval=3).
for who in boy girl; do
  for colour in black white; do
    for st in 1:150 2:400 3:700 4:1000 5:1300; do
      tasks+=("frame $who $colour ${st%%:*} ${st##*:}")
    done
  done
done

render() {
  set -euo pipefail
  local kind=$1 who=$2
  if [[ $kind == strip ]]; then
    local clip=$3 frames=$4
    local black="$out/${who}_${clip}_views-side-front-3q-back_black.png"
    "$preview" clip-frames --character "$who" --clip "$clip" --frames "$frames" \
      --view side,front,three-quarter,back --out "$black" >/dev/null
    # The saver's white silhouette on black is the same blend: the grey
    # background (0.8) maps to black, full cover to white.
    convert "$black" -level 0,80.4% -negate "${black%_black.png}_white.png"
  else
    local colour=$3 seed=$4 ticks=$5 chara=1 white=0
    [[ $who == girl ]] && chara=2
    [[ $colour == white ]] && white=1
    "$host" run --no-store --seed "$seed" --ticks "$ticks" --size 1920x1080 \
      --set character=$chara --set white=$white --set interval=3 \
      --png "$out/${who}_fullscreen_${colour}_seed${seed}_tick${ticks}.png" >/dev/null 2>&1
  fi
}
export -f render
export out host preview
printf '%s\n' "${tasks[@]}" | xargs -P "$jobs" -I{} bash -c 'render {}'

cat >"$out/README.txt" <<EOF
Rendered by scripts/review_images.sh with $preview and $host on $(date -u +%F\ %H:%M) UTC.
*_views-side-front-3q-back_{black,white}.png: silhouette filmstrips of one clip,
  frames spread over the clip left to right; rows top to bottom: side, front,
  three-quarter and back views; drawn as the saver draws them.
*_fullscreen_{black,white}_seedS_tickT.png: the saver at 1920x1080 after T ticks
  (50 a second) from seed S.
EOF
echo "review images in $out: $(ls "$out"/*.png | wc -l) PNGs"
