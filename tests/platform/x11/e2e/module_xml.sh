#!/usr/bin/env bash
# orvae.xml as the build wrote it: well-formed to libxml2 (the parser
# xscreensaver's settings dialog reads it with), built only of the elements
# that dialog knows, with switches it accepts, and every argument it can
# pass is one the program takes, setting the setting the element names
# with the program's own range and default.
source "$(dirname "$0")/lib.sh"
: "${MODULE_XML:?}"
xml=$MODULE_XML
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"  # no settings file: the defaults
mkdir -p "$HOME"

check "libxml2 parses it" xmllint --noout "$xml"
q() { xmllint --xpath "$1" "$xml" 2>/dev/null; }
check "one screensaver element named orvae" [ "$(q 'count(/screensaver[@name="orvae"])')" = 1 ]
check "started with --root" [ "$(q 'string(/screensaver/command/@arg)')" = --root ]
known='self::screensaver or self::command or self::hgroup or self::vgroup or self::select or self::option
  or self::number or self::boolean or self::string or self::file or self::_description or self::video
  or self::xscreensaver-image or self::xscreensaver-updater'
check "only elements the dialog knows" [ "$(q "count(//*[not($known)])")" = 0 ]
check "options only inside selects" [ "$(q 'count(//option[not(parent::select)])')" = 0 ]
check "the same program as the build: --print-xml writes this file" cmp -s <("$ORVAE" --print-xml) "$xml"

# Every switch the dialog can pass, one per line.
switches=$(
  q '//@arg-set | //@arg-unset | //number/@arg' | sed -E 's/^ *[a-z-]+="([^"]*)"$/\1/' | sed 's/ %$//' | sed 's/ .*//'
)
check "every switch begins with a dash" bash -c '! grep -qv "^-" <<<"$0"' "$switches"
check "no switch is offered twice by booleans and sliders" \
  [ -z "$(q '//boolean/@arg-set | //boolean/@arg-unset | //number/@arg' | sed -E 's/^ *[a-z-]+="([^"]*)"$/\1/' | sort | uniq -d)" ]

defaults=$("$ORVAE" -print-settings)
# changed ARGS...: the one setting line the arguments change, "Name=value".
changed() {
  local after
  after=$("$ORVAE" -print-settings "$@") || return 1
  { diff <(echo "$defaults") <(echo "$after") || true; } | sed -n "s/^> //p"
}
# default_of NAME
default_of() { sed -n "s/^$1=//p" <<<"$defaults"; }
# turned LINE FROM TO: the setting of "Name=value" LINE is TO, and FROM by default.
turned() { [ "${1#*=}" = "$3" ] && [ "$(default_of "${1%%=*}")" = "$2" ]; }

count=0
for id in $(q '//number/@id' | sed -E 's/ *id="([^"]*)"/\1 /g'); do
  arg=$(q "string(//number[@id='$id']/@arg)")
  low=$(q "string(//number[@id='$id']/@low)")
  high=$(q "string(//number[@id='$id']/@high)")
  default=$(q "string(//number[@id='$id']/@default)")
  line=$(changed ${arg/\%/$low})
  name=${line%%=*}
  check "slider $id: $arg at its low end sets one setting to $low ($line)" [ "${line#*=}" = "$low" ]
  check "slider $id: at its high end to $high" [ "$(changed ${arg/\%/$high})" = "$name=$high" ]
  check "slider $id: the default $default is the program's" [ "$(default_of "$name")" = "$default" ]
  check "slider $id: below its range the program refuses it" bash -c '! "$0" -print-settings $1 2>/dev/null' \
    "$ORVAE" "${arg/\%/$((low - 1))}"
  count=$((count + 1))
done
for id in $(q '//boolean/@id' | sed -E 's/ *id="([^"]*)"/\1 /g'); do
  [ "$id" = showfps ] && continue
  set_arg=$(q "string(//boolean[@id='$id']/@arg-set)")
  unset_arg=$(q "string(//boolean[@id='$id']/@arg-unset)")
  if [ -n "$set_arg" ]; then
    line=$(changed $set_arg)
    check "check box $id: $set_arg turns one setting from 0 to 1 ($line)" turned "$line" 0 1
  else
    line=$(changed $unset_arg)
    check "check box $id: $unset_arg turns one setting from 1 to 0 ($line)" turned "$line" 1 0
  fi
  count=$((count + 1))
done
fps_arg=$(q 'string(//boolean[@id="showfps"]/@arg-set)')
check "showfps passes $fps_arg, which the program takes" "$ORVAE" -print-settings "$fps_arg" >/dev/null
for id in $(q '//select/@id' | sed -E 's/ *id="([^"]*)"/\1 /g'); do
  position=0
  plain=0
  name=
  while read -r arg; do
    if [ -z "$arg" ]; then
      plain=$((plain + 1))
      default_position=$position
    else
      line=$(changed $arg)
      name=${line%%=*}
      check "select $id: \"$arg\" picks entry $position ($line)" [ "${line#*=}" = "$position" ]
    fi
    position=$((position + 1))
  done < <(for i in $(seq "$(q "count(//select[@id='$id']/option)")"); do
             printf '%s\n' "$(q "string(//select[@id='$id']/option[$i]/@arg-set)")"; done)
  check "select $id: one entry, the default, passes nothing" [ "$plain" -eq 1 ]
  check "select $id: and it is the program's default" [ "$(default_of "$name")" = "$default_position" ]
  count=$((count + 1))
done
check "every setting the program prints has its element ($count)" [ "$count" -eq "$(wc -l <<<"$defaults")" ]

# The file under the options.
mkdir -p "$XDG_CONFIG_HOME/Kestavo"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type]\r\n"Animation Speed"=dword:00000046\r\n"Character Color"=dword:00000001\r\n' \
  >"$XDG_CONFIG_HOME/Kestavo/Orvae SS OpenGL Type.reg"
settings=$("$ORVAE" -print-settings)
check "-print-settings reads the file" grep -qx 'Animation Speed=70' <<<"$settings"
settings=$("$ORVAE" -print-settings -speed 20 -black)
check "options override the file" grep -qx 'Animation Speed=20' <<<"$settings"
check "-black overrides the file's white" grep -qx 'Character Color=0' <<<"$settings"
# As xscreensaver runs it: the file, which holds other choices, is not read.
check "--no-settings-file: the defaults, not the file" [ "$("$ORVAE" -print-settings --no-settings-file)" = "$defaults" ]
check "--no-settings-file: with the options over them" \
  grep -qx 'Animation Speed=20' <("$ORVAE" -print-settings --no-settings-file -speed 20)

# The description in the stock modules' form, beside a few of them where
# xscreensaver's descriptions are installed: plain text, the link a bare
# line, "Written by ...; YEAR." the last line.
last_line() { xmllint --xpath 'string(//_description)' "$1" | sed '/^ *$/d' | tail -n 1; }
form='^Written by .+; [0-9]{4}\.$'
check "orvae: plain text, no markup" [ "$(q 'count(//_description/*)')" = 0 ]
check "orvae: its last line is \"$(last_line "$xml")\"" grep -qE "$form" <<<"$(last_line "$xml")"
check "orvae: the web address on a line of its own" grep -qxE 'https?://[^ ]+' <(xmllint --xpath 'string(//_description)' "$xml")
for stock in juggler3d glslideshow sproingies; do
  file="${CONFIG_DIR:-/usr/share/xscreensaver/config}/$stock.xml"
  [ -f "$file" ] || continue
  check "$stock ends the same way: \"$(last_line "$file")\"" grep -qE "$form" <<<"$(last_line "$file")"
done
finish
