#!/usr/bin/env bash
# What the shell reads from the files without running them: the saver's
# icon at every size Explorer, the taskbar and scaled displays use, 32 bits
# with alpha and 256 pixels as PNG; the setup program's icon the same; and
# the setup's version information the saver's.
source "$(dirname "$0")/lib.sh"
# No display and no prefix: only the checks of lib.sh.
: "${ORVAE_SCR:?}" "${ORVAE_SETUP:?}" "${ORVAE_E2E_OUT:?}"
e2e_name=resources
out="$ORVAE_E2E_OUT/$e2e_name"
rm -rf "$out"
mkdir -p "$out"

sizes="16 20 24 32 40 48 64 256"

# icon_checks NAME FILE: the first icon group of FILE.
icon_checks() {
  local name=$1 file=$2 ico="$out/$1.ico" listed n png alpha
  wrestool -x --type=14 "$file" >"$ico" 2>"$out/$name.wrestool.err" || true
  check "$name: an icon group is there" [ -s "$ico" ]
  icotool -l "$ico" >"$out/$name.list" 2>/dev/null || true
  listed=$(sed -n 's/.*--width=\([0-9]*\) .*--bit-depth=\([0-9]*\).*/\1x\2/p' "$out/$name.list" | sort -n | tr '\n' ' ')
  check "$name: every size at 32 bits ($listed)" \
    [ "$listed" = "$(for n in $sizes; do printf '%sx32 ' "$n"; done | tr ' ' '\n' | sort -n | tr '\n' ' ')" ]
  # The 256-pixel image is stored as PNG, the others as bitmaps.
  check "$name: the 256-pixel image is a PNG" python3 - "$ico" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
count = struct.unpack_from("<H", data, 4)[0]
kinds = {}
for i in range(count):
    w, h, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
    kinds[w or 256] = data[offset:offset + 8] == b"\x89PNG\r\n\x1a\n"
sys.exit(0 if kinds.get(256) and not any(v for k, v in kinds.items() if k != 256) else 1)
PY
  mkdir -p "$out/$name"
  icotool -x -o "$out/$name" "$ico" 2>/dev/null || true
  for n in $sizes; do
    png=$(ls "$out/$name"/*_"${n}x${n}x32.png" 2>/dev/null | head -1)
    if [ -z "$png" ]; then
      fail "$name: the ${n}-pixel image reads back"
      continue
    fi
    # Transparent corners, an opaque middle, and smooth edges between.
    alpha=$(convert "$png" -alpha extract -format '%[fx:p{0,0}] %[fx:p{w/2,h/2}] %[fx:mean]' info:)
    read -r corner middle mean <<<"$alpha"
    check "$name: ${n}x${n} has alpha: corner $corner, middle $middle, mean $mean" \
      awk "BEGIN { exit !($corner == 0 && $middle == 1 && $mean > 0.6 && $mean < 0.85) }"
  done
}

icon_checks saver "$ORVAE_SCR"
icon_checks setup "$ORVAE_SETUP"

# The version information of both: the fixed numbers and the strings.
version_of() {
  wrestool -x --raw --type=16 "$1" | python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
fixed = data.find(struct.pack("<I", 0xFEEF04BD))
ms, ls, pms, pls = struct.unpack_from("<IIII", data, fixed + 8)
print("file %d.%d.%d.%d" % (ms >> 16, ms & 0xffff, ls >> 16, ls & 0xffff))
print("product %d.%d.%d.%d" % (pms >> 16, pms & 0xffff, pls >> 16, pls & 0xffff))
# String entries: a header of three words, the key, padding, the value.
text = data.decode("utf-16-le", "replace")
for key in ("CompanyName", "ProductName", "ProductVersion", "FileVersion", "LegalCopyright"):
    at = text.find(key + "\0")
    value = text[at + len(key):].lstrip("\0").split("\0")[0] if at >= 0 else "-"
    print(key, value)
'
}
version_of "$ORVAE_SCR" >"$out/saver.version"
version_of "$ORVAE_SETUP" >"$out/setup.version"
check "the saver's version is the project's: $(head -1 "$out/saver.version")" \
  [ "$(head -1 "$out/saver.version")" = "file ${ORVAE_VERSION:?}.0" ]
check "the setup's version information is the saver's" diff "$out/saver.version" "$out/setup.version"

e2e_end
