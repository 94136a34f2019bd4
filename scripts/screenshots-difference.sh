#!/usr/bin/env bash
# Screenshots of « Vérifier à l'écoute » on the KESTA26 page after it checked
# a recording that differs from the page's message by one character, at 100 %
# and 200 % (QT_SCALE_FACTOR=2), in French and in English (LANGUAGE=en), on a
# virtual display (Xvfb) with the fonts of a fresh Debian 12 desktop.
# kesta-cli writes the recording (the message with « JN19 » for « JN18 », at
# the page's tone and speed); the window is driven from the keyboard.
# Saves docs/screenshots/verification-difference-<fr|en>-<100|200>.png.
#
# Then « Surveiller » in the same window, after it watched a recording of three
# quarters of an hour as a site logger keeps it (8000 Hz): the page's message
# every 15 minutes (its interval), one missing, one with « JN19 »; in French at
# 100 % and 200 %. Saves docs/screenshots/watch-fr-<100|200>.png.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kesta_install_deps

build=${KESTA_SCREENSHOT_BUILD_DIR:-build}
out=docs/screenshots
window_timeout_s=20
caption_timeout_s=5
settle_s=0.5

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kesta kesta-cli
kesta="$PWD/$build/app/kesta"
cli="$PWD/$build/cli/kesta-cli"
mkdir -p "$out"

sent_message="VVV DE F1ABC/B JN18 QRV 73"
heard_message="VVV DE F1ABC/B JN19 QRV 73"
interval_s=900

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <dir>/usr/share/fonts/truetype/liberation2</dir>
  <cachedir>$work/fontcache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
CONF
export FONTCONFIG_FILE="$work/fonts.conf"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

wav="$work/heard.wav"
"$cli" wav --message "$heard_message" --tone 800 --wpm 20 -o "$wav"

watched="$work/watch.wav"
"$cli" wav --message "$sent_message" --tone 800 --wpm 20 -o "$work/sent.wav"
# The identifications at 2 s and one interval later, none at two, the wrong
# one at three, at 8000 Hz (one sample in six of the 48 kHz messages).
python3 - "$work/sent.wav" "$wav" "$watched" "$interval_s" <<'PY'
import array, sys, wave
def samples(path):
    with wave.open(path) as w:
        return array.array('h', w.readframes(w.getnframes()))[::6]
sent, heard, out, every = samples(sys.argv[1]), samples(sys.argv[2]), sys.argv[3], int(sys.argv[4])
rate = 8000
sound = array.array('h', bytes(2 * rate * (3 * every + 25)))
for at, message in ((2, sent), (2 + every, sent), (2 + 3 * every, heard)):
    sound[at * rate:at * rate + len(message)] = message
with wave.open(out, 'wb') as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate); w.writeframes(sound.tobytes())
PY

wait_for() { # seconds command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

caption_matches() { # window entry
  local name
  name=$(xdotool getwindowname "$1" 2>/dev/null) || return 1
  [[ "$name" == "$2 (Version: "* ]]
}

shoot() { # language scale suffix [watch]
  local language=$1 scale=$2 suffix=$3 watch=${4:-} window="" check="" dialog=""
  local recording=$wav name=verification-difference wait_s=3
  local check_title open_title open_key check_key
  if [ "$language" = en ]; then
    check_title='^Check by ear' open_title='^Open a recording$' check_key=alt+e
  else
    check_title='^Vérifier à l.écoute' open_title='^Ouvrir un enregistrement$' check_key=alt+v
  fi
  open_key=alt+o
  exec 5>"$work/display"
  Xvfb -displayfd 5 -screen 0 2400x1400x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 5>&-
  wait_for 10 test -s "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY

  LANGUAGE="$language" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "$kesta" >"$work/kesta.log" 2>&1 &
  pids+=($!)
  find_window() { window=$(xdotool search --onlyvisible --name '^Tamsel' 2>/dev/null | head -n1); [ -n "$window" ]; }
  wait_for "$window_timeout_s" find_window || { cat "$work/kesta.log" >&2; echo "no kesta window" >&2; exit 1; }
  xdotool mousemove 2390 1390
  xdotool windowfocus --sync "$window"
  # Down to the KESTA26 page (the fourth entry).
  xdotool key --clearmodifiers Down
  sleep "$settle_s"
  xdotool key --clearmodifiers Home Down Down Down
  wait_for "$caption_timeout_s" caption_matches "$window" "KESTA26 - ID Keyer" \
    || { echo "not on the KESTA26 page: $(xdotool getwindowname "$window")" >&2; exit 1; }
  xdotool key --clearmodifiers Tab
  xdotool type --delay 20 "$sent_message"
  sleep "$settle_s"
  xdotool windowfocus --sync "$window" key --clearmodifiers "$check_key"
  find_check() { check=$(xdotool search --onlyvisible --name "$check_title" 2>/dev/null | head -n1); [ -n "$check" ]; }
  wait_for "$window_timeout_s" find_check || { echo "the verification window did not open" >&2; exit 1; }
  sleep "$settle_s"
  if [ -n "$watch" ]; then
    # « Surveiller » first; the long recording takes a few seconds to read.
    xdotool windowfocus --sync "$check" key --clearmodifiers alt+s
    sleep "$settle_s"
    recording=$watched name=watch wait_s=12
  fi
  xdotool windowfocus --sync "$check" key --clearmodifiers "$open_key"
  find_open() { dialog=$(xdotool search --onlyvisible --name "$open_title" 2>/dev/null | head -n1); [ -n "$dialog" ]; }
  wait_for "$window_timeout_s" find_open || { echo "the recording dialog did not open" >&2; exit 1; }
  sleep "$settle_s"
  xdotool windowfocus --sync "$dialog" key --clearmodifiers ctrl+a
  xdotool type --delay 10 "$recording"
  xdotool key --clearmodifiers Return
  sleep "$wait_s"
  xdotool mousemove 2390 1390
  import -window "$check" "$out/$name-$suffix.png"
  echo "$out/$name-$suffix.png: $(identify -format '%wx%h' "$out/$name-$suffix.png")"

  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  pids=()
  rm -f "$work/display"
}

shoot fr 1 fr-100
shoot fr 2 fr-200
shoot en 1 en-100
shoot en 2 en-200
shoot fr 1 fr-100 watch
shoot fr 2 fr-200 watch
