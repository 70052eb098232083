#!/usr/bin/env bash
# orvae-settings --install-xscreensaver on the files a user may have (none,
# the one xscreensaver-settings writes, one with comments and lines of its
# own, a broken one), read by the real daemon: every other line kept, a
# second run a no-op, a broken file left alone; a daemon started before the
# edit runs Orvae on -activate. Then the order of changes: orvae-settings,
# then xscreensaver's panel, and the reverse; the screen shows the last.
source "$(dirname "$0")/lib.sh"
use_own_display
command -v xscreensaver >/dev/null && command -v xscreensaver-command >/dev/null || {
  echo "xscreensaver is not installed"
  exit 77
}
: "${SETTINGS:?}"

# The daemon launches modules only for an unprivileged user: everything it
# reads must be theirs to read.
chmod 755 "$work"
mkdir -p "$work/bin"
cp "$ORVAE" "$work/bin/orvae"
# orvae-settings names the saver beside it in the entries it writes.
cp "$(readlink -f "$SETTINGS")" "$work/bin/orvae-settings"
chmod 755 "$work/bin/orvae" "$work/bin/orvae-settings"
module="$work/bin/orvae"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
make_home() {  # make_home NAME: an empty home of the daemon's user
  mkdir -p "$work/$1"
  [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$work/$1"
  echo "$work/$1"
}
as_owner() {  # as_owner HOME COMMAND...: as the daemon's user, in that home
  local home=$1
  shift
  "${as_user[@]}" env -u XDG_CONFIG_HOME HOME="$home" DISPLAY="$DISPLAY" "$@"
}
install_into() {  # install_into HOME [--select]: output in $work/install.out, status in install_status
  install_status=0
  as_owner "$1" "$work/bin/orvae-settings" --install-xscreensaver "${@:2}" >"$work/install.out" 2>&1 ||
    install_status=$?
}
put_file() {  # put_file HOME < TEXT: a ~/.xscreensaver of the user's
  cat >"$1/.xscreensaver"
  [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$1/.xscreensaver"
  return 0
}
# The lines only in A, then "|", then those only in B, each once.
changed_lines() {
  diff <(LC_ALL=C sort "$1") <(LC_ALL=C sort "$2") | sed -n 's/^< //p' | tr '\n' '\036'
  printf '|'
  diff <(LC_ALL=C sort "$1") <(LC_ALL=C sort "$2") | sed -n 's/^> //p' | tr '\n' '\036'
}
entry_line() { printf '  GL: \t\t\t\t%s\t\t\t\t    \\n\\' "$*"; }

# --- the daemon's own file, as xscreensaver-settings writes it at a first
# change (here: Blank After one minute longer, then back), on an Xvfb of its own.
daemon_file="$work/daemon.xscreensaver"
start_private_xvfb -screen 0 1280x800x24
settings_home=$(make_home settings-home)
setsid "${as_user[@]}" env -u XDG_CONFIG_HOME HOME="$settings_home" DISPLAY="$private_display" \
  dbus-run-session -- xscreensaver-settings >"$work/xscreensaver-settings.log" 2>&1 </dev/null &
settings_pid=$!
started+=("$settings_pid")
window=$(DISPLAY=$private_display timeout 20 xdotool search --sync --onlyvisible --name '^XScreenSaver' | head -n 1 || true)
if [ -n "$window" ]; then
  sleep 1
  # The "+" and "-" of "Blank After".
  DISPLAY=$private_display xdotool mousemove --window "$window" 269 594 click 1 sleep 0.5 \
    mousemove --window "$window" 234 594 click 1
  for _ in $(seq 100); do
    [ -s "$settings_home/.xscreensaver" ] && grep -q '^programs:' "$settings_home/.xscreensaver" && break
    sleep 0.1
  done
fi
kill -- -"$settings_pid" 2>/dev/null || true
wait "$settings_pid" 2>/dev/null || true
if [ -s "$settings_home/.xscreensaver" ]; then
  cp "$settings_home/.xscreensaver" "$daemon_file"
  pass "xscreensaver-settings wrote its file ($(grep -c '\\n\\$' "$daemon_file") entries)"
else
  fail "xscreensaver-settings wrote no ~/.xscreensaver: $(tail -3 "$work/xscreensaver-settings.log")"
  exit 1
fi

# --- none: a new file, Orvae first and then the system's list ---
home=$(make_home none)
install_into "$home" --select
check "none: installed (status $install_status: $(cat "$work/install.out"))" [ "$install_status" -eq 0 ]
check "none: the new file selects Orvae" grep -qx $'mode:\t\tone' "$home/.xscreensaver"
check "none: it names the saver beside orvae-settings" grep -qF "GL: "$'\t\t\t\t'"$module --root --no-settings-file" \
  "$home/.xscreensaver"
check "none: the system's savers follow it" grep -q 'maze --root' "$home/.xscreensaver"
cp "$home/.xscreensaver" "$work/none.first"
install_into "$home" --select
check "none: a second run changes nothing" cmp -s "$work/none.first" "$home/.xscreensaver"
check "none: and says so ($(cat "$work/install.out"))" grep -q 'nothing to change' "$work/install.out"

# --- the daemon's file: added to the random choice, then selected ---
home=$(make_home daemon)
put_file "$home" <"$daemon_file"
install_into "$home"
check "daemon's file: installed (status $install_status)" [ "$install_status" -eq 0 ]
entry=$(entry_line "$module --root --no-settings-file")
check "daemon's file: one line more, nothing else changed" \
  [ "$(changed_lines "$daemon_file" "$home/.xscreensaver")" = "|$entry"$'\036' ]
check "daemon's file: Orvae is the first entry" \
  bash -c 'grep -A1 "^programs:" "$0" | tail -1 | grep -qF -- "$1"' "$home/.xscreensaver" "$entry"
check "daemon's file: the old selection was none, and stays none" grep -qx $'selected:\t-1' "$home/.xscreensaver"
install_into "$home" --select
expected=$'mode:\t\trandom\036selected:\t-1\036|'"$entry"$'\036mode:\t\tone\036selected:\t0\036'
check "daemon's file, --select: the entry, mode and selected, nothing else" \
  [ "$(changed_lines "$daemon_file" "$home/.xscreensaver")" = "$expected" ]

# --- comments and lines of the user's own: they stay as they were ---
home=$(make_home custom)
put_file "$home" <<'CONF'
# Mine, by hand.
! Also a comment.
timeout:	0:30:00
cycle:		0:30:00
mode:		one
selected:	1
lock:		False
splash:		False
fade:		False
unfade:		False
myOwnThing:	  keep   these   blanks
programs:	GL: maze --root \n\
	-	"Bouncing cow"	bouncingcow --root \n\
	  GL:	superquadrics --root	\n
CONF
cp "$home/.xscreensaver" "$work/custom.before"
install_into "$home"
check "custom: installed (status $install_status)" [ "$install_status" -eq 0 ]
expected=$'programs:\tGL: maze --root \\n\\\036selected:\t1\036|'$'\t\t\t\tGL: maze --root \\n\\\036'
expected+=$'programs:\tGL: \t\t\t\t'"$module --root --no-settings-file"$'\t\t\t\t    \\n\\\036selected:\t2\036'
check "custom: the entry ahead of the first, selected still the cow" \
  [ "$(changed_lines "$work/custom.before" "$home/.xscreensaver")" = "$expected" ]

# --- broken: left byte for byte, with the reason ---
home=$(make_home broken)
printf 'mode: one\nprograms: \\\n  maze --root \\n\\' | put_file "$home"
cp "$home/.xscreensaver" "$work/broken.before"
install_into "$home" --select
check "broken: refused with status 1 ($install_status)" [ "$install_status" -eq 1 ]
check "broken: the reason ($(cat "$work/install.out"))" grep -q 'cannot be read: line 2 goes on past the end' \
  "$work/install.out"
check "broken: the file is as it was" cmp -s "$work/broken.before" "$home/.xscreensaver"

# --- the daemon, started on its own file before the edit ---
home=$(make_home daemon-run)
# Without its fades, so that one -activate right after a -deactivate does
# not land in the unfading of the last.
sed -E 's/^(un)?fade:(\s+)True$/\1fade:\2False/' "$daemon_file" | put_file "$home"
as_daemon_user() { as_owner "$home" "$@"; }
xss() { as_daemon_user xscreensaver-command "$@" >>"$work/command.log" 2>&1; }
start_daemon() {
  "${as_user[@]}" env -u XDG_CONFIG_HOME HOME="$home" DISPLAY="$DISPLAY" \
    xscreensaver -no-splash -verbose >>"$work/daemon.log" 2>&1 </dev/null &
  daemon_pid=$!
  started+=("$daemon_pid")
  for _ in $(seq 100); do
    as_daemon_user xscreensaver-command -time >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "the daemon did not start: $(tail -3 "$work/daemon.log")"
}
module_pid() { pgrep -f "^$module --root --no-settings-file" | head -n 1 || true; }
# activated NAME WHAT: blank, wait for orvae, screenshot to $work/NAME.png;
# WHAT is "scene" (backgrounds shown) or "dark" (no background: mostly black).
activated() {
  local pid="" what=$2 i
  xss -activate
  for _ in $(seq 100); do
    pid=$(module_pid)
    [ -n "$pid" ] && break
    sleep 0.05
  done
  if [ -z "$pid" ]; then
    fail "$1: -activate did not start orvae: $(grep -i 'orvae\|error' "$work/daemon.log" | tail -3)"
    return 0
  fi
  # Something drawn over the daemon's black, then a moment for a fade.
  for ((i = 0; i < 75; ++i)); do
    shot "$work/$1.png"
    [ "$(colours "$work/$1.png")" -gt 100 ] && break
    sleep 0.2
  done
  sleep 1.5
  shot "$work/$1.png"
  case $what in
    scene) check "$1: the backgrounds show" shows_scene "$work/$1.png" 1280x720+0+0 ;;
    dark)
      check "$1: the character shows ($(colours "$work/$1.png") colours)" [ "$(colours "$work/$1.png")" -gt 100 ]
      check "$1: on no background ($(dark_share "$work/$1.png")% black)" [ "$(dark_share "$work/$1.png")" -gt 60 ]
      ;;
  esac
  xss -deactivate
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  for _ in $(seq 100); do
    as_daemon_user xscreensaver-command -time 2>/dev/null | grep -q 'non-blanked' && break
    sleep 0.05
  done
}
colours() { convert "$1" -format '%k' info:; }
dark_share() { convert "$1" -colorspace gray -threshold 2% -negate -format '%[fx:round(100*mean)]' info:; }

start_daemon
install_into "$home" --select
check "daemon-run: installed while the daemon runs" [ "$install_status" -eq 0 ]
activated daemon-run scene

# --- which settings run: the last change wins ---
settings_file="$home/.config/Kestavo/Orvae SS OpenGL Type.reg"
write_settings() {  # write_settings BACKGROUND: the file as orvae-settings saves it
  as_owner "$home" mkdir -p "$home/.config/Kestavo"
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type]\n"Display BG"=dword:%08x\n\n' \
    "$1" | as_owner "$home" tee "$settings_file" >/dev/null
}
# What xscreensaver's panel writes for the background box: nothing when on
# (the default), --no-background when off. Its own Settings dialog draws
# black under Xvfb, so the test writes the line as it would.
panel_background() {
  local extra=""
  [ "$1" -eq 0 ] && extra=" --no-background"
  sed -i "\#$module --root --no-settings-file#s#--no-settings-file[^\t]*#--no-settings-file$extra#" "$home/.xscreensaver"
  [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$home/.xscreensaver"
  return 0
}

# orvae-settings turns the backgrounds off (and writes the entry), then the
# panel turns them on: the backgrounds show, though the file says off.
write_settings 0
install_into "$home" --select
check "orvae-settings' choice is in the entry" grep -qF -- "--no-settings-file --no-background" "$home/.xscreensaver"
activated settings-off dark
panel_background 1
activated panel-on scene

# The reverse: the panel turns them off, then orvae-settings on.
panel_background 0
activated panel-off dark
write_settings 1
install_into "$home" --select
check "orvae-settings' choice replaced the panel's" bash -c '! grep -qF -- "--no-background" "$0"' "$home/.xscreensaver"
activated settings-on scene

xss -exit
wait_exit "$daemon_pid" 10 || fail "the daemon did not end"
check "no orvae is left" [ -z "$(module_pid)" ]
if [ "$failures" -ne 0 ]; then
  echo "--- daemon log"
  tail -30 "$work/daemon.log"
fi
finish
