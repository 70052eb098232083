#!/usr/bin/env bash
# po_check.sh SOURCE_DIR FILES...: every text the sources mark for
# translation has a Japanese one in po/ja.po, none fuzzy, formats matching.
set -euo pipefail
top=$1
shift
cd "$top"
pot=$(mktemp)
trap 'rm -f "$pot"' EXIT
xgettext --from-code=UTF-8 --language=C++ --keyword=_ --keyword=N_ --keyword=dngettext:2,3 -o "$pot" "$@"
for po in po/*.po; do
  msgcmp --use-untranslated "$po" "$pot" || { echo "$po lacks texts the sources use" >&2; exit 1; }
  msgcmp "$po" "$pot" || { echo "$po leaves texts untranslated" >&2; exit 1; }
  stats=$(msgfmt --check --statistics -o /dev/null "$po" 2>&1)
  case $stats in
    *fuzzy* | *untranslated*) echo "$po: $stats" >&2; exit 1 ;;
  esac
done
