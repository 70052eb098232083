#!/usr/bin/env bash
# package_test.sh BUILD_DIR VERSION: builds the Debian package into a
# temporary folder, unpacks it and checks its files, its control fields and
# that the programs in it run; lintian, where installed, must find no error,
# warning or hardening tag.
set -euo pipefail
build=$1
version=$2
arch=$(dpkg --print-architecture)
work=$(mktemp -d /tmp/orvae-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "$0")/../support/e2e_lib.sh"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
deb="$work/out/orvae_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$work/out" >&2; echo "FAIL: no $deb" >&2; exit 1; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# --- the files: exactly these, links included, folders left out ---
root="$work/root"
dpkg-deb -x "$deb" "$root"
expected="usr/bin/orvae -> ../libexec/xscreensaver/orvae
usr/bin/orvae-settings
usr/libexec/xscreensaver/orvae
usr/share/applications/orvae-settings.desktop
usr/share/applications/orvae.desktop
usr/share/applications/screensavers/orvae.desktop
usr/share/doc/orvae/changelog.gz
usr/share/doc/orvae/copyright
usr/share/icons/hicolor/128x128/apps/orvae.png
usr/share/icons/hicolor/256x256/apps/orvae.png
usr/share/icons/hicolor/32x32/apps/orvae.png
usr/share/icons/hicolor/48x48/apps/orvae.png
usr/share/icons/hicolor/64x64/apps/orvae.png
usr/share/locale/ja/LC_MESSAGES/orvae.mo
usr/share/man/man1/orvae-settings.1.gz
usr/share/man/man6/orvae.6.gz
usr/share/xscreensaver/config/orvae.xml"
actual=$(cd "$root" && find . ! -type d -printf '%P%l\n' | sed 's/^\(usr\/bin\/orvae\)\(\.\..*\)$/\1 -> \2/' | LC_ALL=C sort)
if [ "$actual" != "$(LC_ALL=C sort <<<"$expected")" ]; then
  fail "the package's files differ from the expected list:"
  diff <(LC_ALL=C sort <<<"$expected") <(echo "$actual") >&2 || true
fi

# --- control fields ---
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = orvae ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture)"
depends=$(field Depends)
echo "depends: $depends"
for library in libc6 libgtk-3-0 libglib2.0-0 libx11-6 libglx0 libpng16-16 libxrandr2 libxinerama1 libstdc++6; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends names no $library"
done

recommends=$(field Recommends)
echo "recommends: $recommends"
grep -qF 'xscreensaver | mate-screensaver' <<<"$recommends" || fail "Recommends names no screen saver daemon: $recommends"

# --- the programs: executables, stripped, running from the unpacked tree ---
saver="$root/usr/libexec/xscreensaver/orvae"
settings="$root/usr/bin/orvae-settings"
for program in "$saver" "$settings"; do
  description=$(file -b "$program")
  case $description in
    ELF*executable*", stripped"*) ;;
    *) fail "$(basename "$program"): $description" ;;
  esac
  [ -x "$program" ] || fail "$program is not executable"
done
[ "$(readlink -f "$root/usr/bin/orvae")" = "$saver" ] || fail "usr/bin/orvae points to $(readlink "$root/usr/bin/orvae")"
"$saver" -help >"$work/help.txt" || fail "orvae -help failed"
"$saver" -print-xml | cmp -s - "$root/usr/share/xscreensaver/config/orvae.xml" ||
  fail "orvae.xml is not what the packaged orvae prints"
[ "$("$settings" --version)" = "orvae-settings $version" ] || fail "orvae-settings --version: $("$settings" --version)"

# --- icons of the size their folder names ---
for png in "$root"/usr/share/icons/hicolor/*/apps/orvae.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  kind=$(file -b "$png")
  grep -q "PNG image data, ${size/x/ x }," <<<"$kind" || fail "$png: $kind"
done

# --- manual pages: compressed, well-formed, every setting option of orvae listed ---
for page in "$root"/usr/share/man/man*/*.gz; do
  gzip -t "$page" || fail "$page is not gzip"
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
man6=$(zcat "$root/usr/share/man/man6/orvae.6.gz")
# The option lines of -help's settings part, with the other spellings their
# texts name.
for option in $(sed -n '/^Settings/,/^Options take/p' "$work/help.txt" | grep '^  -' | grep -o -- '-[a-z][a-z-]*' | sort -u); do
  grep -qF -- "${option//-/\\-}" <<<"$man6" || fail "orvae.6 does not list $option"
done

# --- desktop entries and the translation ---
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop entries do not validate"
fi
grep -q '^Exec=orvae-settings$' "$root/usr/share/applications/orvae-settings.desktop" || fail "orvae-settings.desktop Exec"
# MATE's screen saver: the module with --root, found by TryExec, in its category.
mate="$root/usr/share/applications/screensavers/orvae.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$mate" || fail "screensavers/orvae.desktop does not validate"
fi
grep -qx 'Exec=/usr/libexec/xscreensaver/orvae --root' "$mate" || fail "screensavers/orvae.desktop Exec"
grep -qx 'TryExec=/usr/libexec/xscreensaver/orvae' "$mate" || fail "screensavers/orvae.desktop TryExec"
grep -qx 'Categories=Screensaver;' "$mate" || fail "screensavers/orvae.desktop Categories"
# Read whole first: grep -q stopping early would fail the pipe under pipefail.
catalogue=$(msgunfmt "$root/usr/share/locale/ja/LC_MESSAGES/orvae.mo")
grep -q 'キャンセル' <<<"$catalogue" || fail "orvae.mo lacks the dialog's texts"

# --- lintian ---
if command -v lintian >/dev/null; then
  # As root lintian says it should not be; the tags are what counts: no
  # error, no warning, and no hardening tag at any level.
  lintian --tag-display-limit 0 --display-info "$deb" >"$work/lintian.txt" 2>&1 || true
  grep -v 'root privileges' "$work/lintian.txt" || true
  grep -E '^[EW]: ' "$work/lintian.txt" && fail "lintian found errors or warnings"
  grep -E '^.: .*hardening' "$work/lintian.txt" && fail "lintian found hardening tags"
else
  echo "lintian is not installed: skipped"
fi

finish
