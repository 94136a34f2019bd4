#!/usr/bin/env bash
# Screenshots of every page of the real program, at 100 % and at 200 %
# (QT_SCALE_FACTOR=2), on a virtual display (Xvfb) with the xcb platform and
# only the fonts a fresh Debian 12 desktop has (DejaVu and Liberation).
# The program is driven from the keyboard like a user would: Home selects the
# first list entry, Down the next one; each shot is taken once the window's
# caption names the page.
# Saves docs/screenshots/<page>-100.png and <page>-200.png,
# kesta26-preview-<scale>.png: the KESTA26 page with a message typed (the
# keying strip and the duration filled in), and
# port-chooser-<scale>.png: the chooser of the KESTA23 page after kesta-sim was
# started while it was open (its port, COM50, appears and is selected), and
# journal-<scale>.png: the « Journal » window once OK has sent the tone there,
# verification-<scale>.png: « Vérifier à l'écoute » of the KESTA26 page after
# it checked a recording of the message.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kesta_install_deps

build=${KESTA_SCREENSHOT_BUILD_DIR:-build}
out=docs/screenshots
# How long to wait for the window, and for a caption to change.
window_timeout_s=20
caption_timeout_s=5
# Time for a page to paint once its caption has changed.
settle_s=0.5

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kesta kesta-sim
kesta="$PWD/$build/app/kesta"
sim="$PWD/$build/tools/sim/kesta-sim"
mkdir -p "$out"

pages=(accueil kesta15 kesta23 kesta26 kesta37)
# Typed on the KESTA26 page for kesta26-preview-*.png.
preview_message="VVV DE F1ABC/B JN18 QRV? 73"
entries=(
  "Tamsel"
  "KESTA15 - Séquenceur programmables 8 voies"
  "KESTA23 - Micro générateur CTCSS"
  "KESTA26 - ID Keyer"
  "KESTA37 - Mini répéteur"
)

work=$(mktemp -d)
run_dir=""
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
  [ -z "$run_dir" ] || rm -rf "$run_dir"
}
trap cleanup EXIT

# Only the two font packages of a fresh desktop, with the system's usual
# aliases and rendering settings.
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
# A runtime folder of our own: COM50 is the simulator this script starts.
run_dir=$(mktemp -d /tmp/kesta-run.XXXXXX)
export XDG_RUNTIME_DIR="$run_dir"
# Settings and journal of our own too: the shots never show, nor change, the
# user's remembered ports or journal.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

wait_for() { # seconds command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

shoot() { # scale suffix
  local scale=$1 suffix=$2
  # A screen larger than the window, so the pointer can rest outside it.
  exec 5>"$work/display"
  Xvfb -displayfd 5 -screen 0 2400x1400x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 5>&-
  wait_for 10 test -s "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY

  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "$kesta" >"$work/kesta.log" 2>&1 &
  pids+=($!)
  local window=""
  find_window() { window=$(xdotool search --onlyvisible --name '^Tamsel' 2>/dev/null | head -n1); [ -n "$window" ]; }
  wait_for "$window_timeout_s" find_window || { cat "$work/kesta.log" >&2; echo "no kesta window" >&2; exit 1; }
  xdotool mousemove 2390 1390
  xdotool windowfocus --sync "$window"

  for i in "${!pages[@]}"; do
    if [ "$i" = 0 ]; then
      # The list may make its first entry current, unselected, as it takes
      # the focus: step off it and back so it shows selected.
      xdotool key --clearmodifiers Down
      wait_for "$caption_timeout_s" caption_matches "$window" "${entries[1]}" || true
      xdotool key --clearmodifiers Home
    else
      xdotool key --clearmodifiers Down
    fi
    if ! wait_for "$caption_timeout_s" caption_matches "$window" "${entries[$i]}"; then
      echo "page ${pages[$i]}: the caption reads '$(xdotool getwindowname "$window")'" >&2
      exit 1
    fi
    sleep "$settle_s"
    import -window "$window" "$out/${pages[$i]}-$suffix.png"
    echo "$out/${pages[$i]}-$suffix.png: $(identify -format '%wx%h' "$out/${pages[$i]}-$suffix.png")"
  done

  shoot_preview "$window" "$suffix"
  shoot_chooser "$window" "$scale" "$suffix"

  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  pids=()
  rm -f "$work/display"
}

# The KESTA26 page with a message typed: the keying strip and the duration
# filled in. From the last page (KESTA37) up to KESTA26, Tab into the message
# field, type, shoot, then back to the list and down to KESTA37 again.
shoot_preview() { # window suffix
  local window=$1 suffix=$2
  xdotool key --clearmodifiers Up
  wait_for "$caption_timeout_s" caption_matches "$window" "${entries[3]}" \
    || { echo "could not go back to the KESTA26 page" >&2; exit 1; }
  xdotool key --clearmodifiers Tab
  xdotool type --delay 20 "$preview_message"
  sleep "$settle_s"
  import -window "$window" "$out/kesta26-preview-$suffix.png"
  echo "$out/kesta26-preview-$suffix.png: $(identify -format '%wx%h' "$out/kesta26-preview-$suffix.png")"
  shoot_verification "$window" "$suffix"
  xdotool key --clearmodifiers shift+Tab Down
  wait_for "$caption_timeout_s" caption_matches "$window" "${entries[4]}" \
    || { echo "could not go back to the KESTA37 page" >&2; exit 1; }
}

# The verification window checking a recording of the message: « Enregistrer
# en WAV… » writes the module's sound, « Vérifier à l'écoute… » opens the
# window (no sound server here: it says so), « Ouvrir un enregistrement… »
# decodes the file. Closed with « Fermer ».
shoot_verification() { # window suffix
  local window=$1 suffix=$2 dialog="" box="" check=""
  local wav="$work/message-$suffix.wav"
  xdotool windowfocus --sync "$window" key --clearmodifiers alt+w
  find_save() { dialog=$(xdotool search --onlyvisible --name '^Enregistrer le message en WAV$' 2>/dev/null | head -n1); [ -n "$dialog" ]; }
  wait_for "$window_timeout_s" find_save || { echo "the WAV dialog did not open" >&2; exit 1; }
  sleep "$settle_s"
  xdotool windowfocus --sync "$dialog" key --clearmodifiers ctrl+a
  xdotool type --delay 10 "$wav"
  xdotool key --clearmodifiers Return
  find_box() { box=$(xdotool search --onlyvisible --name '^(Information|Avertissement)$' 2>/dev/null | head -n1); [ -n "$box" ]; }
  wait_for "$window_timeout_s" find_box || { echo "no confirmation after the WAV file" >&2; exit 1; }
  xdotool windowfocus --sync "$box" key --clearmodifiers Return
  test -s "$wav" || { echo "no WAV file written" >&2; exit 1; }
  sleep "$settle_s"
  xdotool windowfocus --sync "$window" key --clearmodifiers alt+v
  find_check() { check=$(xdotool search --onlyvisible --name '^Vérifier à l.écoute' 2>/dev/null | head -n1); [ -n "$check" ]; }
  wait_for "$window_timeout_s" find_check || { echo "the verification window did not open" >&2; exit 1; }
  sleep "$settle_s"
  xdotool windowfocus --sync "$check" key --clearmodifiers alt+o
  dialog=""
  find_open() { dialog=$(xdotool search --onlyvisible --name '^Ouvrir un enregistrement$' 2>/dev/null | head -n1); [ -n "$dialog" ]; }
  wait_for "$window_timeout_s" find_open || { echo "the recording dialog did not open" >&2; exit 1; }
  sleep "$settle_s"
  xdotool windowfocus --sync "$dialog" key --clearmodifiers ctrl+a
  xdotool type --delay 10 "$wav"
  xdotool key --clearmodifiers Return
  sleep 2
  xdotool mousemove 2390 1390
  import -window "$check" "$out/verification-$suffix.png"
  echo "$out/verification-$suffix.png: $(identify -format '%wx%h' "$out/verification-$suffix.png")"
  xdotool windowfocus --sync "$check" key --clearmodifiers alt+f
  xdotool windowfocus --sync "$window"
  wait_for "$caption_timeout_s" caption_matches "$window" "${entries[3]}" || true
}

# Back on the KESTA23 page, "Envoyer" opens the port chooser; kesta-sim
# started meanwhile shows up in it as COM50, selected. Cancel, then OK on the
# warning that follows.
shoot_chooser() { # window scale suffix
  local window=$1 scale=$2 suffix=$3 chooser=""
  xdotool key --clearmodifiers Up Up
  wait_for "$caption_timeout_s" caption_matches "$window" "${entries[2]}" \
    || { echo "could not go back to the KESTA23 page" >&2; exit 1; }
  sleep "$settle_s"
  xdotool mousemove --window "$window" $((845 * scale)) $((340 * scale)) click 1
  find_chooser() { chooser=$(xdotool search --onlyvisible --name '^Select Port$' 2>/dev/null | head -n1); [ -n "$chooser" ]; }
  wait_for "$window_timeout_s" find_chooser || { echo "the port chooser did not open" >&2; exit 1; }
  xdotool mousemove 2390 1390
  "$sim" >"$work/sim.log" 2>&1 &
  pids+=($!)
  wait_for 10 test -L "$XDG_RUNTIME_DIR/kesta-sim" || { cat "$work/sim.log" >&2; exit 1; }
  # The chooser looks at the device nodes twice a second.
  sleep 1.5
  import -window "$chooser" "$out/port-chooser-$suffix.png"
  echo "$out/port-chooser-$suffix.png: $(identify -format '%wx%h' "$out/port-chooser-$suffix.png")"
  # OK sends the tone to the simulator; the confirmation closes with Return.
  xdotool windowfocus --sync "$chooser" key --clearmodifiers Return
  local box=""
  find_box() { box=$(xdotool search --onlyvisible --name '^(Information|Avertissement)$' 2>/dev/null | head -n1); [ -n "$box" ]; }
  wait_for "$caption_timeout_s" find_box || { echo "no confirmation after the upload" >&2; exit 1; }
  xdotool windowfocus --sync "$box" key --clearmodifiers Return
  shoot_journal "$window" "$suffix"
}

# « Journal… » (Alt+J) lists the upload just made; Escape closes it.
shoot_journal() { # window suffix
  local window=$1 suffix=$2 journal=""
  sleep "$settle_s"
  xdotool windowfocus --sync "$window" key --clearmodifiers alt+j
  find_journal() { journal=$(xdotool search --onlyvisible --name '^Journal$' 2>/dev/null | head -n1); [ -n "$journal" ]; }
  wait_for "$window_timeout_s" find_journal || { echo "the journal did not open" >&2; exit 1; }
  sleep "$settle_s"
  import -window "$journal" "$out/journal-$suffix.png"
  echo "$out/journal-$suffix.png: $(identify -format '%wx%h' "$out/journal-$suffix.png")"
  xdotool windowfocus --sync "$journal" key --clearmodifiers Escape
}

# The caption is "<entry> (Version: <version>)" once the entry is selected.
caption_matches() { # window entry
  local name
  name=$(xdotool getwindowname "$1" 2>/dev/null) || return 1
  [[ "$name" == "$2 (Version: "* ]]
}

shoot 1 100
shoot 2 200
