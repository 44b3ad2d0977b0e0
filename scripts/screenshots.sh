#!/usr/bin/env bash
# Starts the desktop program under a virtual display and saves a picture of each of its windows
# into build/screenshots/ (PNG files, one per window and state).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f build/build.ninja ] && [ ! -f build/Makefile ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j4 --target stk_screenshots

out="$(pwd)/build/screenshots"
rm -rf "$out"
mkdir -p "$out"
# A fresh HOME: the pictures show the program as a new user sees it, and the instance lock of a
# running Stavik is not in the way.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="" STK_SCREENSHOTS_DIR="$out" \
  xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96" build/tools/screenshots/stk_screenshots
# The main window on the most common laptop screen, where the form scrolls.
HOME="$home" XDG_CONFIG_HOME="" STK_SCREENSHOTS_DIR="$out" STK_SCREENSHOTS_SMALL_SCREEN=1366x768 \
  xvfb-run -a -s "-screen 0 1366x768x24 -dpi 96" build/tools/screenshots/stk_screenshots
echo "Screenshots in $out"
