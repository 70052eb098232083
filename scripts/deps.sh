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
  linux-perf  # profiling the frame
)

# The X11 saver: its build, its tests under Xvfb (screenshots, input, the
# xscreensaver daemon) and the side-by-side measurements with xscreensaver's
# own GL modules (bench/x11_cpu.sh).
packages+=(
  libx11-dev libxinerama-dev libxrandr-dev libxfixes-dev libxext-dev libxss-dev
  xvfb xdotool x11-apps x11-utils imagemagick libxml2-utils
  xscreensaver xscreensaver-gl xscreensaver-gl-extra
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
