#!/usr/bin/env bash
# Builds kesta (installing what it needs on first use) and starts it, with the
# module simulator kesta-sim in the background on COM50: with no module
# plugged in, « Envoyer » then OK reaches the simulator. The simulator stops
# when kesta does.
# Without a display the window opens on a virtual one (Xvfb) and a screenshot
# is saved, so there is still something to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kesta_install_deps

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kesta kesta-sim

pids=()
run_dir=""
stop_all() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ -z "$run_dir" ] || rm -rf "$run_dir"
}
trap stop_all EXIT

# COM50 is a link in the user's private runtime folder; make one for this run
# when the session has none (a plain ssh login, su).
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  run_dir=$(mktemp -d /tmp/kesta-run.XXXXXX)
  export XDG_RUNTIME_DIR="$run_dir"
fi
./build/tools/sim/kesta-sim >build/kesta-sim.log 2>&1 &
pids+=($!)
echo "kesta-sim plays the modules on COM50 while kesta runs; watch what they receive: tail -f build/kesta-sim.log"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  ./build/app/kesta
  exit
fi

shot="${KESTA_SCREENSHOT:-$PWD/build/kesta-screenshot.png}"
display_file=$(mktemp)
exec 5>"$display_file"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec 5>&-
for _ in $(seq 50); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
display=":$(head -n1 "$display_file")"
rm -f "$display_file"
echo "No display found: starting kesta on the virtual display $display (Xvfb)."
DISPLAY="$display" ./build/app/kesta &
kesta=$!
pids=("$kesta" "${pids[@]}")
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
