#!/usr/bin/env bash
# The preview tool's commands: each writes what it says at the size it says,
# a bad option is refused with the option and what it needs (status 2), and
# the host and the tool each list only their own commands.
# Usage: commands.sh ORVAE_PREVIEW ORVAE_HEADLESS GENERATED_DIR
set -uo pipefail
preview=${1:?usage: commands.sh ORVAE_PREVIEW ORVAE_HEADLESS GENERATED_DIR}
host=${2:?}
generated=${3:?}
work=$(mktemp -d "${TMPDIR:-/tmp}/orvae-preview-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=../../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../support/e2e_lib.sh"
set +e # statuses are checked one by one

# A PNG's width x height from its header.
png_size() {
  local b
  read -ra b < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

# Each case: expected status | what standard error starts with | the arguments.
refusals=(
  "2|usage: orvae-preview COMMAND|"
  "2|orvae-preview: unknown command 'run'|run --ticks 1"
  "2|character-sheet: --character needs boy or girl|character-sheet --character cat --out x.png"
  "2|character-sheet: --pose needs bind or action|character-sheet --character boy --pose sit --out x.png"
  "2|character-sheet: --out needs a file name|character-sheet --character boy --out"
  "2|usage: character-sheet|character-sheet --out x.png"
  "2|character-sheet: unknown option '--size'|character-sheet --character boy --size 3 --out x.png"
  "2|clip-frames: frame \"51\" is not one of 0..50|clip-frames --character boy --clip walk --frames 0,51 --out x.png"
  "2|clip-frames: frame \"\" is not one of 0..50|clip-frames --character boy --clip walk --frames 3,,4 --out x.png"
  "2|clip-frames: boy has no clip \"idleA\"|clip-frames --character boy --clip idleA --frames 0 --out x.png"
  "2|clip-frames: view \"top\" is not side|clip-frames --character girl --clip walk --frames 0 --view side,top --out x.png"
  "2|usage: clip-frames|clip-frames --character girl --frames 0 --out x.png"
  "2|clip-preview: --seconds needs 0 to 86400|clip-preview --seconds ten"
  "2|clip-preview: --seed needs a number from 0 to 4294967295|clip-preview --seed 4294967296"
  "2|clip-preview: --behaviour-strip needs 1 to 86400|clip-preview --behaviour-strip 0"
  "2|clip-preview: --character needs boy or girl|clip-preview --character 2"
  "2|usage: orvae-preview picture-sheet|picture-sheet"
  "2|picture-sheet: --icon needs a file name|picture-sheet --out x.png --icon"
  "2|soles: --character needs 1 or 2|soles --character 3"
  "2|soles: --size needs WxH, each 1 to 16384|soles --size 160x0"
  "2|soles: --min-share needs a percentage|soles --min-share nan"
  "2|soles: --min-share needs a percentage|soles --min-share 101"
  "2|soles: --ticks needs a tick count of at least 1|soles --ticks"
  "2|soles: unknown option '--fps'|soles --fps"
)
cd "$work" || exit 1
for entry in "${refusals[@]}"; do
  IFS='|' read -r want message args <<<"$entry"
  read -ra argv <<<"$args"
  status=0
  timeout 60 "$preview" "${argv[@]}" >out.txt 2>err.txt || status=$?
  if [[ $status -eq $want && "$(head -c ${#message} err.txt)" == "$message" && ! -e x.png ]]; then
    pass "$args: status $status, '$message'"
  else
    fail "$args: status $status (wanted $want), said: $(head -2 err.txt)"
  fi
done

# Each program lists its own commands and none of the other's.
"$preview" --help >preview-help.txt
"$host" --help >host-help.txt
for c in character-sheet clip-frames clip-preview picture-sheet soles; do
  if grep -q "^  $c " preview-help.txt && ! grep -q "^  $c " host-help.txt; then pass "$c is the tool's"; else fail "$c"; fi
done
for c in run probe; do
  if grep -q "^  $c " host-help.txt && ! grep -q "^  $c " preview-help.txt; then pass "$c is the host's"; else fail "$c"; fi
done

# What each writes, at its size.
expect_png() {  # what file size command...
  local what=$1 file=$2 size=$3
  shift 3
  if timeout 120 "$@" >/dev/null 2>err.txt && [[ -s $file && $(png_size "$file") == "$size" ]]; then
    pass "$what: $size"
  else
    fail "$what: $(png_size "$file" 2>/dev/null) (wanted $size): $(head -2 err.txt)"
  fi
}
expect_png "character sheet" boy.png 1024x768 "$preview" character-sheet --character boy --pose action --out boy.png
expect_png "picture sheet" pictures.png 792x1080 "$preview" picture-sheet --out pictures.png
# The width follows the poses; the height is a row of 400 per view.
if timeout 120 "$preview" clip-frames --character girl --clip walk --frames 0,16 --view side,back --out walk.png \
  >/dev/null 2>err.txt && [[ $(png_size walk.png) == *x800 ]]; then
  pass "clip frames: two rows"
else
  fail "clip frames: $(png_size walk.png 2>/dev/null) $(head -2 err.txt)"
fi

# The folder is made as named, whatever its name holds.
folder="$work/it's \$(here)"
if timeout 120 "$preview" clip-preview --out "$folder" --character boy --clip jumpLand --seconds 0 >/dev/null 2>err.txt &&
  [[ -s "$folder/boy-jumpLand.png" && -s "$folder/boy-jumpLand.gif" ]]; then
  pass "clip preview into a folder with a quote in its name"
else
  fail "clip preview: $(ls "$work") $(head -2 err.txt)"
fi

if timeout 120 "$preview" soles --character 2 --seed 5 --size 160x120 --fit 1 --ticks 300 --masks "$generated/ground" \
  >soles.txt 2>err.txt && grep -q "^character 2, 160x120, fit 1, 1 seeds: on the picture" soles.txt &&
  grep -q "^lowest share on ground: " soles.txt; then
  pass "soles report with the masks"
else
  fail "soles: $(head -3 soles.txt err.txt)"
fi

finish
