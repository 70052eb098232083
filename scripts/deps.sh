#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the previews need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl-dev libopengl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libglu1-mesa-dev
  libmeshoptimizer-dev libpng-dev libgif-dev
  libfreetype-dev fonts-dejavu-core
  clang-format clang-tidy
  g++-mingw-w64-x86-64
  wine wine64 xvfb xserver-xephyr xdotool x11-apps imagemagick fonts-ipafont-gothic
  nsis      # makensis builds the Windows setup program
  icoutils  # wrestool and icotool read the saver's icon back in its test
  python3   # parses the icon directory and the version information there
  linux-perf  # profiling the frame
)

# The X11 saver: its build, its tests under Xvfb (screenshots, input, the
# xscreensaver daemon) and the side-by-side measurements with xscreensaver's
# own GL modules (bench/peers.sh).
packages+=(
  libx11-dev libxinerama-dev libxrandr-dev libxfixes-dev libxext-dev libxss-dev
  xvfb xdotool x11-apps x11-utils imagemagick libxml2-utils
  xscreensaver xscreensaver-gl xscreensaver-gl-extra
)

# Choosing Orvae as the screen saver: MATE's screen saver lists it from its
# desktop entry and runs it (on a session bus of its own, dbus-run-session
# from dbus-daemon); xscreensaver-settings writes the daemon's own
# ~/.xscreensaver that orvae-settings then edits.
packages+=(mate-screensaver dbus-daemon dbus-x11 xscreensaver)

# The web page: Debian's emscripten builds it (with its own clang, lld,
# binaryen and node modules), brotli and gzip write its precompressed copies,
# headless Chromium tests it, Firefox ESR on Xvfb is the second browser, npm
# installs axe-core (tests/platform/web) and Lighthouse (bench/web_lighthouse.sh), and a
# Japanese font shows the settings panel's labels in the screenshots.
packages+=(emscripten brotli gzip chromium firefox-esr xvfb fonts-ipafont-gothic)
# A node that brings its own npm (e.g. a newer nodejs than Debian's) must
# not get Debian's npm beside it.
if ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi

# The GTK settings window and the Debian package: GTK and gettext for the
# build; Xvfb, Japanese fonts and a Japanese locale for the window's tests
# and screenshots; dpkg-dev (dpkg-shlibdeps), lintian, desktop-file-utils,
# file and groff for the package test.
packages+=(
  libgtk-3-dev gettext locales
  xvfb x11-apps x11-utils imagemagick fonts-ipafont-gothic
  dpkg-dev lintian desktop-file-utils file groff-base
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The settings window's Japanese texts are tested under ja_JP.UTF-8.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; then
  echo "deps: generating the ja_JP.UTF-8 locale"
  $sudo sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $sudo locale-gen
fi
