#!/usr/bin/env bash
# Ends what the setup started: the prefix's Wine server (and with it every
# Wine process of the run), the Xvfb by its PID, and the prefix itself.
set -uo pipefail
: "${ORVAE_E2E_STATE:?}"
[ -f "$ORVAE_E2E_STATE" ] || exit 0
# shellcheck disable=SC1090
source "$ORVAE_E2E_STATE"

case "$E2E_PREFIX" in
  "${TMPDIR:-/tmp}"/orvae-wine.*)
    if [ -d "$E2E_PREFIX" ]; then
      WINEPREFIX="$E2E_PREFIX" wineserver -k 2>/dev/null
      WINEPREFIX="$E2E_PREFIX" wineserver -w 2>/dev/null
      rm -rf "$E2E_PREFIX"
    fi
    ;;
esac

# Only the Xvfb this run started: the PID must still belong to an Xvfb.
if [ -n "$E2E_XVFB_PID" ] && [ "$(cat "/proc/$E2E_XVFB_PID/comm" 2>/dev/null)" = Xvfb ]; then
  kill "$E2E_XVFB_PID"
  for _ in $(seq 50); do
    kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
fi
rm -f "$ORVAE_E2E_STATE"
