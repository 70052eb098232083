#!/usr/bin/env bash
# scripts/soak.sh holds each run to the settings its profile meant: with an
# absolute SOAK_OUT every run applies its profile and the soak passes; with
# a host that never sees the settings file the soak fails and says which
# run used other settings.
# Usage: tests/soak/soak_profiles.sh BUILD_DIR
set -euo pipefail
build=$(readlink -f "${1:?usage: soak_profiles.sh BUILD_DIR}")
source_dir=$(readlink -f "$(dirname "$0")/../..")
work=$(mktemp -d "${TMPDIR:-/tmp}/orvae-soak-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=../support/e2e_lib.sh
source "$source_dir/tests/support/e2e_lib.sh"

soak() {  # soak OUT HOST: the soak's status, its output in $work/soak.txt
  local status=0
  SOAK_BUILD=0 SOAK_JOBS=2 SOAK_OUT=$1 SOAK_HOST=$2 "$source_dir/scripts/soak.sh" 200 11 22 >"$work/soak.txt" 2>&1 ||
    status=$?
  return $status
}

status=0
soak "$work/absolute" "$build/src/orvae-headless" || status=$?
check "an absolute SOAK_OUT: the soak passes (status $status)" [ "$status" -eq 0 ]
check "every run used its profile" [ "$(grep -c ' ok$' "$work/soak.txt")" -eq 4 ]
check "the logs are where SOAK_OUT says" [ -s "$work/absolute/c1-s22.log" ]
cat "$work/soak.txt"

# A host that reads no settings file, as every run did when the path given
# for the settings was wrong.
cat >"$work/deaf-host" <<SCRIPT
#!/bin/sh
XDG_CONFIG_HOME=$work/nowhere exec "$build/src/orvae-headless" "\$@"
SCRIPT
chmod +x "$work/deaf-host"
status=0
soak "$work/deaf" "$work/deaf-host" || status=$?
check "settings that did not apply: the soak fails (status $status)" [ "$status" -ne 0 ]
check "and names the run with other settings" grep -q 'girl .*ran with other settings than its profile' "$work/soak.txt"
check "a run of the defaults as a boy still passes" grep -q '^boy .*defaults .* ok$' "$work/soak.txt"
cat "$work/soak.txt"
finish
