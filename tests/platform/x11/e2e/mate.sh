#!/usr/bin/env bash
# MATE's screen saver with the desktop entry the package installs: its
# preferences list Orvae and run it in their preview, and activated it runs
# Orvae full screen, each time in the window it names in
# XSCREENSAVER_WINDOW, where the scene shows. mate-screensaver runs only
# programs in its known folders (xscreensaver's among them): a mount
# namespace of the test's own puts this build's orvae there, and a session
# bus and a settings file of its own hold the rest.
source "$(dirname "$0")/lib.sh"

if [ -n "${MATE_WORK:-}" ]; then
  # Inside the namespace and the session bus: the test itself.
  rm -rf "$work"
  work=$MATE_WORK
  trap 'for p in "${started[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
  export DISPLAY=$MATE_DISPLAY XDG_CURRENT_DESKTOP=MATE GSETTINGS_BACKEND=keyfile
  export XDG_DATA_DIRS="$work/share:/usr/share" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
  gsettings set org.mate.screensaver mode single
  gsettings set org.mate.screensaver themes "['screensavers-orvae']"
  gsettings set org.mate.screensaver lock-enabled false
  gsettings set org.mate.screensaver idle-activation-enabled false

  saver="$MODULE_DIR/orvae"
  saver_pid() { pgrep -f -x "$saver --root" | head -n 1 || true; }
  wait_saver() {
    local pid
    for _ in $(seq 200); do
      pid=$(saver_pid)
      [ -n "$pid" ] && { echo "$pid"; return 0; }
      sleep 0.05
    done
    return 1
  }
  # shows_in PID NAME: the window orvae was given shows the scene.
  shows_in() {
    local window geometry i
    window=$(tr '\0' '\n' <"/proc/$1/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
    [ -n "$window" ] || { fail "$2: orvae was given no XSCREENSAVER_WINDOW"; return 0; }
    geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
      /Width:/ { w = $NF } /Height:/ { h = $NF } END { printf "%dx%d+%d+%d", w, h, x, y }')
    for ((i = 0; i < 75; ++i)); do
      shot "$work/$2.png"
      shows_scene "$work/$2.png" "$geometry" && break
      sleep 0.2
    done
    check "$2: the scene shows in its window $window ($geometry)" shows_scene "$work/$2.png" "$geometry"
  }

  mate-screensaver --no-daemon --debug >"$work/mate-screensaver.log" 2>&1 </dev/null &
  started+=($!)
  for _ in $(seq 100); do
    mate-screensaver-command --query >/dev/null 2>&1 && break
    sleep 0.1
  done
  mate-screensaver-command --activate >>"$work/command.log" 2>&1 || fail "--activate: $(tail -1 "$work/command.log")"
  if pid=$(wait_saver); then
    pass "activated, it runs orvae (pid $pid)"
    shows_in "$pid" activated
    mate-screensaver-command --deactivate >>"$work/command.log" 2>&1
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    check "deactivated, orvae ends" bash -c '! kill -0 "$0" 2>/dev/null' "$pid"
  else
    fail "activated, it ran no orvae: $(grep -i 'command for job\|theme' "$work/mate-screensaver.log" | tail -3)"
  fi

  # The preferences open on the chosen theme and preview it.
  mate-screensaver-preferences >"$work/preferences.log" 2>&1 </dev/null &
  preferences=$!
  started+=("$preferences")
  if pid=$(wait_saver); then
    # Killed, the preferences may leave their preview running.
    started+=("$pid")
    check "the preferences preview orvae" [ "$(awk '{ print $4 }' "/proc/$pid/stat")" = "$preferences" ]
    shows_in "$pid" preferences
  else
    fail "the preferences ran no orvae: $(tail -3 "$work/preferences.log")"
  fi
  kill "$preferences"
  wait "$preferences" 2>/dev/null || true
  finish
  exit
fi

for program in mate-screensaver mate-screensaver-command mate-screensaver-preferences dbus-run-session gsettings \
  unshare xwininfo; do
  command -v "$program" >/dev/null || { echo "$program is not installed"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "a mount namespace needs root"; exit 77; }
entry="$BUILD_DIR/desktop/screensavers/orvae.desktop"
[ -f "$entry" ] || { echo "FAIL: no $entry" >&2; exit 1; }
grep -qx "Exec=$MODULE_DIR/orvae --root" "$entry" || { echo "FAIL: $entry runs $(grep ^Exec "$entry")" >&2; exit 1; }

mkdir -p "$work/modules" "$work/share/applications/screensavers" "$work/config" "$work/home"
cp "$ORVAE" "$work/modules/orvae"
cp "$entry" "$work/share/applications/screensavers/orvae.desktop"
start_private_xvfb -screen 0 1280x720x24
status=0
MATE_WORK=$work MATE_DISPLAY=$private_display unshare --mount --propagation private -- bash -c '
  mount --bind "$MATE_WORK/modules" "$MODULE_DIR" && exec dbus-run-session -- bash "$0"' "$0" || status=$?
[ "$status" -eq 0 ] || fail "checks inside failed (status $status)"
if [ "$failures" -ne 0 ]; then
  echo "--- mate-screensaver"
  grep -i 'job\|theme\|error' "$work/mate-screensaver.log" | tail -15
fi
finish
