#!/usr/bin/env bash
# cmake --install puts the program and its description into xscreensaver's
# folders (tried under a DESTDIR).
source "$(dirname "$0")/lib.sh"
: "${BUILD_DIR:?}" "${MODULE_DIR:?}" "${CONFIG_DIR:?}" "${MODULE_XML:?}"

root="$work/root"
DESTDIR=$root cmake --install "$BUILD_DIR" --component x11 >"$work/install.log"
installed="$root$MODULE_DIR/orvae"
check "the program is in $MODULE_DIR" [ -x "$installed" ]
check "its description is in $CONFIG_DIR" cmp -s "$MODULE_XML" "$root$CONFIG_DIR/orvae.xml"
check "nothing else is installed" [ "$(find "$root" -type f | wc -l)" -eq 2 ]
check "the installed program runs and knows its options" cmp -s <("$installed" --print-xml) "$MODULE_XML"
check "readable and runnable by everyone, as xscreensaver's users need" \
  [ "$(stat -c %a "$installed") $(stat -c %a "$root$CONFIG_DIR/orvae.xml")" = "755 644" ]
finish
