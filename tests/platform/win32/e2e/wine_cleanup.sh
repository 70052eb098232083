#!/usr/bin/env bash
# Ends what the setup left: the prefix (its Wine server, should one still
# run, and with it every Wine process of the prefix).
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

rm -f "$ORVAE_E2E_STATE"
