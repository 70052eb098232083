#!/usr/bin/env bash
# Prepares what every Wine test of a run starts from: one fresh Wine prefix
# (the first start of Wine is slow, so it happens once; each test takes a
# copy). Writes the prefix to the state file.
set -euo pipefail
: "${ORVAE_E2E_STATE:?}" "${ORVAE_E2E_OUT:?}" "${ORVAE_E2E_BIN:?}"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../../support/e2e_lib.sh
source "$here/../../../support/e2e_lib.sh"

# A run that was interrupted before its cleanup leaves its state behind.
if [ -f "$ORVAE_E2E_STATE" ]; then
  bash "$here/wine_cleanup.sh" || true
fi
mkdir -p "$ORVAE_E2E_OUT" "$(dirname "$ORVAE_E2E_STATE")"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/orvae-wine.XXXXXX")
cat >"$ORVAE_E2E_STATE" <<STATE
E2E_PREFIX='$prefix'
STATE

# Wine prepares the prefix on a screen like the tests' own.
start_xvfb "$ORVAE_E2E_OUT" -screen 0 800x600x24
export DISPLAY=$private_display WINEPREFIX="$prefix" WINEDEBUG=-all LC_ALL=C.UTF-8
finish_setup() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  stop_started
}
trap finish_setup EXIT
start=$(date +%s)
# No Mono or Gecko: the saver needs neither, and their installers would wait
# for someone to answer.
WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >"$ORVAE_E2E_OUT/wineboot.log" 2>&1
# Without a window manager Wine waits about two seconds whenever a
# full-screen window is hidden; unmanaged windows close at once.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# The dialog's font, so that its Japanese texts render.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /d IPAPGothic /f >/dev/null 2>&1
# A new server picks up the fonts and the settings above.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
monitors=$(wine "$ORVAE_E2E_BIN/window_probe.exe" monitors 2>/dev/null | tr -d '\r')
# The registry is written back when the server ends: the copies start from
# a prefix at rest.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
echo "wine_setup: prefix $prefix ($(du -sh "$prefix" | cut -f1)), ready in $(($(date +%s) - start)) s"
echo "$monitors"
if [ "$(printf '%s\n' "$monitors" | awk -F'\t' '$1 == "monitor" && $6 == "primary"' | cut -f2-5)" != $'0\t0\t800\t600' ]; then
  echo "wine_setup: Wine does not see the 800x600 screen" >&2
  exit 1
fi
