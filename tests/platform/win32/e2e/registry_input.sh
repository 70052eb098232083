#!/usr/bin/env bash
# The saver's settings from registry values it cannot use as they are: a
# value read as exactly 4 bytes counts whatever its type, any other length
# takes the default, a missing key and one without write access give all
# defaults; the saver runs in every case and never writes the key.
# The trace tells the character and the first clip's frame step (speed / 100);
# the screenshot tells the background and the character's colour.
source "$(dirname "$0")/lib.sh"
e2e_begin registry_input

# name|values to store ("set NAME TYPE DATA" for settings_key)|selchara|step|background|character
cases=(
  "no-key||1|0.500000|shown|black"
  "four-bytes-of-other-types|set 'Character Type' binary 02000000 set 'Animation Speed' binary 64000000 set 'Display BG' binary 00000000|2|1.000000|off|white"
  "sz-qword-and-long-binary|set 'Character Type' sz 2 set 'Animation Speed' qword 100 set 'Display BG' binary 0000000000000000 set 'Character Color' binary 0100|1|0.500000|shown|black"
  "short-and-long-binary|set 'Character Type' binary 0200 set 'Animation Speed' binary 1400000000000000 set 'Display BG' sz 0 set 'Character Color' qword 1|1|0.500000|shown|black"
  "dword-control|set 'Character Type' dword 2 set 'Animation Speed' dword 20 set 'Character Color' dword 1|2|0.200000|shown|white"
  "read-only-key|set 'Character Type' dword 2 set 'Animation Speed' dword 100 set 'Display BG' dword 0 read-only|1|0.500000|shown|black"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name values selchara step background colour <<<"$entry"
  settings_key writable >/dev/null 2>&1 || true
  settings_key delete-key
  eval "values=($values)"
  [ ${#values[@]} -eq 0 ] || settings_key "${values[@]}"
  if [ "$name" = read-only-key ]; then
    check "$name: the key cannot be opened for writing" [ "$(settings_key open-all)" = "open-all error 5" ]
  fi
  before=$(settings_key dump)

  start_fullscreen "$out/$name" /s || continue
  sleep 1.2
  screenshot "$out/$name.png"
  xdotool key Escape
  reap "$saver_pid" 5 || true
  check "$name: the saver ran and ended with 0 (got $status)" [ "$status" = 0 ]
  trace="$out/$name.out"
  check "$name: character $selchara" grep -q "^selchara:$selchara " "$trace"
  got=$(trace_step "$trace")
  check "$name: the first clip steps $step frames a tick (got $got)" [ "$got" = "$step" ]
  dark=$(dark_fraction "$out/$name.png")
  colourful=$(colour_fraction "$out/$name.png")
  if [ "$background" = shown ]; then
    check "$name: the background is shown ($colourful in colour)" fcmp "$colourful > 0.5"
  else
    check "$name: the background is off ($dark black)" fcmp "$dark > 0.5"
  fi
  if [ "$colour" = black ]; then
    check "$name: the character is black ($dark black)" fcmp "$dark > 0.01"
  elif [ "$background" = shown ]; then
    check "$name: the character is white, not black ($dark black)" fcmp "$dark < 0.002"
  fi
  check "$name: the saver left the key as it was" [ "$(settings_key dump)" = "$before" ]
done
settings_key writable >/dev/null 2>&1 || true
settings_key delete-key
e2e_end
