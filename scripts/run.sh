#!/usr/bin/env bash
# Builds kesta (installing what it needs on first use) and starts it.
# Without a display the window opens on a virtual one (Xvfb) and a screenshot
# is saved, so there is still something to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kesta_install_deps

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kesta kesta-sim

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/app/kesta
fi

shot="${KESTA_SCREENSHOT:-$PWD/build/kesta-screenshot.png}"
display=":$((90 + RANDOM % 100))"
echo "No display found: starting kesta on the virtual display $display (Xvfb)."
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $kesta $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY="$display" ./build/app/kesta &
kesta=$!
sleep 3
if ! kill -0 "$kesta" 2>/dev/null; then
  echo "kesta stopped unexpectedly." >&2
  exit 1
fi
DISPLAY="$display" import -window root "$shot"
echo "kesta is running (pid $kesta). Screenshot saved to: $shot"
if [ -t 0 ]; then
  echo "Press Enter to stop it."
  read -r _
fi
