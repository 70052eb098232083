#!/usr/bin/env bash
# Prepares what every Wine test of a run shares: one Xvfb on a free display
# and one fresh Wine prefix (the first start of Wine is slow, so it happens
# once). Writes the display, the Xvfb's PID and the prefix to the state file.
set -euo pipefail
: "${ORVAE_E2E_STATE:?}" "${ORVAE_E2E_OUT:?}" "${ORVAE_E2E_BIN:?}"
here=$(cd "$(dirname "$0")" && pwd)

# A run that was interrupted before its cleanup leaves its state behind.
if [ -f "$ORVAE_E2E_STATE" ]; then
  bash "$here/wine_cleanup.sh" || true
fi
mkdir -p "$ORVAE_E2E_OUT" "$(dirname "$ORVAE_E2E_STATE")"

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$display_file" >"$ORVAE_E2E_OUT/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "wine_setup: Xvfb did not start:" >&2
    cat "$ORVAE_E2E_OUT/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
display=$(tr -d '\n' <"$display_file")
rm -f "$display_file"
if [ -z "$display" ]; then
  echo "wine_setup: Xvfb gave no display number" >&2
  kill "$xvfb_pid"
  exit 1
fi

prefix=$(mktemp -d "${TMPDIR:-/tmp}/orvae-wine.XXXXXX")
cat >"$ORVAE_E2E_STATE" <<STATE
E2E_DISPLAY='$display'
E2E_XVFB_PID='$xvfb_pid'
E2E_PREFIX='$prefix'
STATE

export DISPLAY=":$display" WINEPREFIX="$prefix" WINEDEBUG=-all LC_ALL=C.UTF-8
start=$(date +%s)
# No Mono or Gecko: the saver needs neither, and their installers would wait
# for someone to answer.
WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >"$ORVAE_E2E_OUT/wineboot.log" 2>&1
# Without a window manager Wine waits about two seconds whenever a
# full-screen window is hidden; unmanaged windows close at once.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# The dialog's font, so that its Japanese texts render.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /d IPAPGothic /f >/dev/null 2>&1
# A new server picks up the fonts and the settings above; it stays up for the
# whole run so that each test's first Wine program starts quickly.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 </dev/null
monitors=$(wine "$ORVAE_E2E_BIN/window_probe.exe" monitors 2>/dev/null | tr -d '\r')
echo "wine_setup: display :$display, prefix $prefix, ready in $(($(date +%s) - start)) s"
echo "$monitors"
if [ "$(printf '%s\n' "$monitors" | awk -F'\t' '$1 == "monitor" && $6 == "primary"' | cut -f2-5)" != $'0\t0\t800\t600' ]; then
  echo "wine_setup: Wine does not see the 800x600 screen" >&2
  exit 1
fi
