#!/usr/bin/env bash
# The Windows build's checks under Wine (64-bit Wine 8, command `wine`), in a
# private prefix in a temporary folder, the machine's own Wine setup untouched.
# Run by scripts/windows-build.sh once kesta is cross-built and packaged:
#   1. the cross-built unit tests (ctest, with wine as the emulator);
#   2. the installer: silent install, kesta-cli.exe --version from the install
#      folder, silent uninstall removing every file it installed;
#   3. a pseudo-terminal linked as COM7 ($WINEPREFIX/dosdevices/com7), the module
#      played at its far end (scripts/pty-module.py records every byte and when it
#      came): `kesta-cli ports` lists COM7, `ctcss --tone 88.5` gives 49 09 at
#      2400 baud, an `idkeyer` upload gives the frames the Linux build's dry run
#      shows, with its pauses; a Morse WAV made by kesta-cli decodes;
#   4. kesta.exe under Xvfb: its window comes up (start-up, median of 5) and a
#      screenshot of it is kept to be looked at.
# Prints one PASS/FAIL line per check and the figures; exits 1 when a check failed.
# --only "tests installer com7 window" runs some of them.
set -euo pipefail

build="" dist="" setup="" dll_path="" only="tests installer com7 window"
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --dist) dist=$2; shift 2 ;;
    --setup) setup=$2; shift 2 ;;
    --dll-path) dll_path=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "windows-checks.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(dirname "$dist")

work=$(mktemp -d)
module_pid="" xvfb_pid=""
cleanup() {
  [ -n "$module_pid" ] && kill "$module_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export WINEDEBUG=-all WINEPREFIX=$work/prefix
# Nothing outside the prefix: winemenubuilder would copy the installer's Start-menu
# entry and file association into the user's desktop menus and MIME database (under
# ~/.local and ~/.config); Mono and Gecko, which nothing here needs, are not installed.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
echo "Wine: $(wine --version), private prefix $WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w
# Wine maps the machine's own serial devices (/dev/ttyS0...) to the first free COM
# numbers. Those numbers are taken away (HKLM\Software\Wine\Ports: an empty value
# keeps a number free), so that the machine's ports land above COM50, outside kesta's
# table, and nothing here ever touches them; COM7 is the checks' pseudo-terminal.
{
  printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
  for n in $(seq 1 50); do
    [ "$n" = 7 ] || printf '"COM%d"=""\r\n' "$n"
  done
} >"$work/ports.reg"
wine regedit /S "$(echo "Z:$work/ports.reg" | tr / '\\')"
wine reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /f >/dev/null 2>&1 || true
wineserver -k || true
wineserver -w
find "$WINEPREFIX/dosdevices" -maxdepth 1 -name 'com*' -type l -delete

failures=0
pass() { echo "PASS: $*"; }
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

wanted() { [[ " $only " == *" $1 "* ]]; }

# Windows form of a Linux path, through Wine's Z: drive.
winpath() { echo "Z:${1//\//\\}"; }

# The user's environment of the prefix (HKCU\Environment), which every program
# started afterwards gets: value NAME DATA, or NAME alone to remove it.
prefix_environment() {
  if [ $# -eq 2 ]; then
    wine reg add 'HKCU\Environment' /v "$1" /d "$2" /f >/dev/null
  else
    wine reg delete 'HKCU\Environment' /v "$1" /f >/dev/null 2>&1 || true
  fi
  wineserver -k || true
  wineserver -w
}

# Wine's own fault, kept in view: it passes none of the Linux environment's
# variables whose names begin with QT_ on to Windows programs, so QT_QPA_PLATFORM
# and its kind, set here, would not reach them. The checks set those in the prefix's
# environment instead.
seen=$(KESTA_PROBE=1 QT_KESTA_PROBE=1 wine cmd /c set 2>/dev/null | tr -d '\r' | grep 'KESTA_PROBE=' | tr '\n' ' ' || true)
if [[ " $seen" == *" QT_KESTA_PROBE=1 "* ]]; then
  echo "NOTE: this Wine passes variables named QT_... on to Windows programs ($seen)"
else
  echo "NOTE (Wine): with KESTA_PROBE=1 and QT_KESTA_PROBE=1 set, a Windows program sees only:" \
    "${seen:-nothing}; Qt's variables are set in the prefix's HKCU\\Environment instead"
fi

# --- 1. the unit tests -------------------------------------------------------
if wanted tests && [ -n "$build" ] && [ -f "$build/CTestTestfile.cmake" ]; then
  # As on Linux: no screen (the offscreen platform, which on Windows reads the fonts
  # from a folder: the machine's DejaVu fonts), and Qt Test's report on standard
  # error, which without a console it would send to the debugger instead.
  prefix_environment QT_QPA_PLATFORM offscreen
  prefix_environment QT_QPA_FONTDIR "$(winpath /usr/share/fonts/truetype/dejavu)"
  prefix_environment QT_FORCE_STDERR_LOGGING 1
  if (cd "$build" && WINEPATH="$dll_path" \
    ctest -j4 --output-on-failure --timeout 900 >"$work/ctest.log" 2>&1); then
    pass "unit tests under Wine ($(grep -Eo '[0-9]+ tests passed|tests passed, [0-9]+ tests failed out of [0-9]+' "$work/ctest.log" | tail -1 || true))"
  else
    cat "$work/ctest.log"
    fail "unit tests under Wine"
  fi
  cp "$work/ctest.log" "$out/wine-ctest.log"
  prefix_environment QT_QPA_PLATFORM
  prefix_environment QT_QPA_FONTDIR
  prefix_environment QT_FORCE_STDERR_LOGGING
fi

# --- 2. the installer ----------------------------------------------------------
installed="$WINEPREFIX/drive_c/Program Files/kesta"
if wanted installer && [ -n "$setup" ] && [ -f "$setup" ]; then
  wine "$setup" /S
  wineserver -w
  missing=$(cd "$dist" && find . -type f | while read -r f; do [ -f "$installed/$f" ] || echo "$f"; done)
  if [ -d "$installed" ] && [ -z "$missing" ]; then
    pass "the installer's /S installed every file in C:\\Program Files\\kesta"
  else
    fail "silent install (missing: ${missing:-the folder})"
  fi
  registered() { wine reg query "$1" /ve >/dev/null 2>&1 || wine reg query "$1" /v "$2" >/dev/null 2>&1; }
  shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/kesta.lnk"
  uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\kesta'
  if [ -f "$shortcut" ] && registered "$uninstall_key" DisplayName &&
    registered 'HKLM\Software\Classes\.kesta' ""; then
    pass "Start-menu entry, Add/Remove Programs entry and the .kesta association are there"
  else
    fail "Start-menu entry, Add/Remove Programs entry or .kesta association missing"
  fi
  version=$(cd "$installed" 2>/dev/null && wine ./kesta-cli.exe --version 2>&1 | tr -d '\r' || true)
  if echo "$version" | grep -q "$(sed -nE 's/^project\(kesta VERSION ([0-9.]+).*/\1/p' "$repo/CMakeLists.txt")"; then
    pass "kesta-cli.exe --version from the install folder: $version"
  else
    fail "kesta-cli.exe --version from the install folder: $version"
  fi
  wine "$installed/uninstall.exe" /S || true
  wineserver -w
  # The uninstaller copies itself to a temporary folder and runs from there.
  for _ in $(seq 30); do
    [ -e "$installed/kesta.exe" ] || break
    sleep 1
  done
  left=$(find "$installed" -type f 2>/dev/null || true)
  if [ -z "$left" ]; then
    pass "the uninstaller's /S removed every file it installed"
  else
    fail "uninstall left: $left"
  fi
  if [ ! -e "$shortcut" ] && ! registered "$uninstall_key" DisplayName &&
    ! registered 'HKLM\Software\Classes\.kesta' ""; then
    pass "the uninstaller removed the Start-menu entry, its Add/Remove Programs entry and the association"
  else
    fail "the uninstaller left the Start-menu entry, its Add/Remove Programs entry or the association"
  fi
fi

# The portable folder's programs from here on.
cli() { (cd "$dist" && wine ./kesta-cli.exe "$@" 2>&1 | tr -d '\r'); }

# --- 3. COM7 on a pseudo-terminal ----------------------------------------------
start_module() {
  python3 "$repo/scripts/pty-module.py" "$work/$1" >"$work/$1.path" &
  module_pid=$!
  for _ in $(seq 50); do
    [ -s "$work/$1.path" ] && break
    sleep 0.1
  done
  # Wine's own mapping (which it lists in HARDWARE\DEVICEMAP\SERIALCOMM, where Qt
  # finds the ports) and the device link it opens.
  wine reg add 'HKLM\Software\Wine\Ports' /v COM7 /d "$(head -1 "$work/$1.path")" /f >/dev/null
  wineserver -k || true
  wineserver -w
  # A new session: Wine's mount manager lists every number of the Ports key in
  # SERIALCOMM, the numbers kept free too (with no device behind them). The list
  # is made to hold what this machine would have: COM7, and nothing else.
  wine cmd /c exit >/dev/null 2>&1
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\r\n'
    wine reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' 2>/dev/null | tr -d '\r' |
      awk '$2 == "REG_SZ" && $3 != "COM7" {print $1}' | sed 's/\\/\\\\/g; s/^/"/; s/$/"=-\r/'
  } >"$work/serialcomm.reg"
  wine regedit /S "$(winpath "$work/serialcomm.reg")"
  ln -sfn "$(head -1 "$work/$1.path")" "$WINEPREFIX/dosdevices/com7"
}
stop_module() {
  sleep 0.5
  kill "$module_pid" 2>/dev/null || true
  wait "$module_pid" 2>/dev/null || true
  module_pid=""
}
received() { cut -d' ' -f2- "$work/$1" | tr '\n' ' ' | sed 's/ *$//'; }

if wanted com7; then
  start_module ports
  listed=$(cli ports)
  if echo "$listed" | grep -q '^COM7\b'; then
    pass "kesta-cli ports lists COM7 ($(echo "$listed" | tr '\n' ';' | sed 's/;$//'))"
  else
    fail "kesta-cli ports does not list COM7: $(cli ports)"
  fi
  stop_module

  start_module ctcss
  cli ctcss --port COM7 --tone 88.5 >"$work/ctcss.out" || true
  stop_module
  if [ "$(received ctcss)" = "49 09" ] && [ "$(cat "$work/ctcss.speed")" = B2400 ]; then
    pass "kesta-cli ctcss --port COM7 --tone 88.5: 49 09 at $(cat "$work/ctcss.speed")"
  else
    fail "ctcss on COM7: got '$(received ctcss)' at $(cat "$work/ctcss.speed" 2>/dev/null); $(cat "$work/ctcss.out")"
  fi

  # The journal, where Qt's standard places put it on Windows (AppData\Local), names
  # the port as Windows does.
  journal=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/*' -path '*journal*' -type f \
    -exec grep -l 'COM7' {} + 2>/dev/null | head -1)
  if [ -n "$journal" ] && ! grep -q 'COM7 (COM7)' "$journal"; then
    pass "the upload is in the journal under AppData\\Local, on COM7: ${journal#"$WINEPREFIX/"}"
  else
    fail "no journal entry naming COM7 under AppData\\Local (${journal:-none found})"
  fi

  # One KESTA26 upload: the frames the Linux build's dry run lists, byte for byte,
  # each arriving apart from the next by the pause the dry run gives (the lower bound
  # kesta keeps; a loaded machine only makes the pauses longer).
  message="CQ DE F1ABC"
  start_module idkeyer
  started=$(date +%s.%N)
  cli idkeyer --port COM7 --message "$message" >"$work/idkeyer.out" || true
  ended=$(date +%s.%N)
  stop_module
  linux_cli=$repo/build/cli/kesta-cli
  if [ -x "$linux_cli" ]; then
    "$linux_cli" idkeyer --port COM9 --message "$message" --dry-run >"$work/idkeyer.plan" 2>/dev/null || true
    # The frames as they came: bytes apart by more than half a second start a new one.
    got_frames=$(python3 - "$work/idkeyer" <<'PY'
import sys
frames, last = [], None
for line in open(sys.argv[1]):
    t, _, data = line.strip().partition(" ")
    t = float(t)
    if last is None or t - last > 0.5:
        frames.append([t, t, []])
    frames[-1][1] = t
    frames[-1][2].extend(data.split())
    last = t
for i, (first, end, data) in enumerate(frames):
    gap = first - frames[i - 1][1] if i else 0
    print("%.3f %s" % (gap, " ".join(data)))
PY
)
    want_frames=$(grep -E '^([0-9A-F]{2} )*[0-9A-F]{2}$' "$work/idkeyer.plan" | tr 'A-F' 'a-f')
    want_pause=$(awk '/^pause [0-9]+ ms$/ {print $2 / 1000; exit}' "$work/idkeyer.plan")
    if [ -n "$want_frames" ] && [ "$(echo "$got_frames" | cut -d' ' -f2-)" = "$want_frames" ] &&
      [ "$(cat "$work/idkeyer.speed")" = B2400 ]; then
      pass "KESTA26 upload on COM7: $(echo "$want_frames" | wc -l) frames byte for byte as the Linux dry run, at B2400"
    else
      fail "KESTA26 upload on COM7: got frames [$(echo "$got_frames" | cut -d' ' -f2- | tr '\n' '|')], the Linux dry run gives [$(echo "$want_frames" | tr '\n' '|')], line at $(cat "$work/idkeyer.speed"); $(cat "$work/idkeyer.out")"
    fi
    gaps=$(echo "$got_frames" | sed 1d | cut -d' ' -f1 | tr '\n' ' ' | sed 's/ $//')
    short=$(echo "$got_frames" | sed 1d | awk -v p="${want_pause:-1}" '$1 < p - 0.02' | wc -l)
    if [ -n "$gaps" ] && [ "$short" -eq 0 ]; then
      pass "KESTA26 upload on COM7: the pauses between frames are at least ${want_pause} s (seen: $gaps s)"
    else
      fail "KESTA26 upload on COM7: pauses between frames ($gaps s) shorter than ${want_pause} s"
    fi
    # The floor: every byte at 2400 baud (start, 8 bits, stop) plus the pauses.
    bytes=$(echo "$want_frames" | wc -w)
    planned_ms=$(awk '/^pause [0-9]+ ms$/ {s += $2} END {print s + 0}' "$work/idkeyer.plan")
    first_last=$(awk 'NR == 1 {f = $1} {l = $1} END {printf "%.2f", l - f}' "$work/idkeyer")
    printf 'Figure: KESTA26 upload on COM7: %d bytes, first to last byte %s s at the pseudo-terminal, %.2f s for kesta-cli.exe from start to end under Wine; floor %.2f s (the bytes at 2400 baud + %d ms of pauses)\n' \
      "$bytes" "$first_last" "$(echo "$ended - $started" | bc)" \
      "$(echo "$bytes * 10 / 2400 + $planned_ms / 1000" | bc -l)" "$planned_ms"
  else
    echo "SKIP: the KESTA26 frames' comparison needs the Linux build's kesta-cli ($linux_cli)"
  fi

  # A Morse message to decode, written by kesta-cli itself.
  cli wav --message "CQ" -o "$(winpath "$work/cq.wav")" >/dev/null || true
  if cli listen morse --from "$(winpath "$work/cq.wav")" | grep -q "CQ"; then
    pass "kesta-cli listen morse --from a WAV file decodes CQ"
  else
    fail "kesta-cli listen morse: $(cli listen morse --from "$(winpath "$work/cq.wav")" | head -5)"
  fi

fi

# --- 4. the window -------------------------------------------------------------
# The main window's title until a module is chosen.
title='^Tamsel'
# The window in French, as designed (Wine takes its locale from LANG; the Linux
# locale itself need not be installed).
kesta_window() { (cd "$dist" && LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 wine ./kesta.exe >>"$work/kesta.log" 2>&1); }
wait_window() { # NAME-PATTERN [TENTHS]: the window's id once it shows
  local _
  for _ in $(seq "${2:-600}"); do
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 | grep . && return 0
    sleep 0.1
  done
  return 1
}
if wanted window; then
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 2
  export DISPLAY=$display
  times=()
  for run in 1 2 3 4 5; do
    t0=$(date +%s.%N)
    kesta_window &
    if ! wait_window "$title" >/dev/null; then
      fail "kesta.exe showed no window (run $run): $(tail -5 "$work/kesta.log")"
      break
    fi
    times+=("$(echo "$(date +%s.%N) - $t0" | bc)")
    if [ "$run" = 1 ]; then
      sleep 2
      import -window root "$out/kesta-wine-screenshot.png" && pass "screenshot of the window: $out/kesta-wine-screenshot.png (to be looked at)"
    fi
    wineserver -k || true
    wineserver -w || true
  done
  if [ ${#times[@]} -eq 5 ]; then
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
    pass "kesta.exe shows its window under Wine"
    echo "Figure: kesta.exe start-up to its window under Wine (median of 5): $median s (runs: ${times[*]})"
  fi
  if [ -x "$repo/build/app/kesta" ]; then
    # Its own home in the temporary folder: nothing of the user's is read or written.
    mkdir -p "$work/linux-home"
    ltimes=()
    for _ in 1 2 3 4 5; do
      t0=$(date +%s.%N)
      # On this X server, whatever platform the caller's environment names.
      HOME=$work/linux-home XDG_CONFIG_HOME=$work/linux-home/config XDG_DATA_HOME=$work/linux-home/share \
        XDG_CACHE_HOME=$work/linux-home/cache XDG_STATE_HOME=$work/linux-home/state \
        QT_QPA_PLATFORM=xcb "$repo/build/app/kesta" >/dev/null 2>&1 &
      pid=$!
      shown=0
      for _ in $(seq 600); do
        xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && { shown=1; break; }
        sleep 0.1
      done
      [ $shown = 1 ] && ltimes+=("$(echo "$(date +%s.%N) - $t0" | bc)")
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    done
    if [ ${#ltimes[@]} -eq 5 ]; then
      echo "Figure: kesta on Linux, same X server and run, start-up to its window (median of 5): $(printf '%s\n' "${ltimes[@]}" | sort -n | sed -n 3p) s (runs: ${ltimes[*]})"
    else
      echo "NOTE: kesta on Linux showed its window in ${#ltimes[@]} of 5 runs within 60 s: no start-up figure to compare"
    fi
  fi

  # « Envoyer » on the KESTA23 page: the port chooser lists COM7, and the frame of
  # the page's tone reaches the pseudo-terminal byte for byte.
  if wanted com7; then
    start_module window
    kesta_window &
    if main=$(wait_window "$title"); then
      sleep 1
      # The list has the focus, on « Tamsel »: two entries down is the KESTA23.
      xdotool windowfocus "$main"
      xdotool key Down
      sleep 0.3
      xdotool key Down
      wait_window '^KESTA23' 100 >/dev/null || fail "the KESTA23 page did not open"
      sleep 1
      import -window root "$out/kesta-wine-kesta23.png"
      xdotool key alt+e
      if chooser=$(wait_window '^Select Port' 100); then
        sleep 1
        import -window root "$out/kesta-wine-port-chooser.png"
        pass "« Envoyer » opened the port chooser: $out/kesta-wine-port-chooser.png (to be looked at)"
        xdotool windowfocus "$chooser"
        xdotool key Return
        for _ in $(seq 100); do
          [ -s "$work/window" ] && break
          sleep 0.1
        done
        sleep 2
      else
        fail "« Envoyer » on the KESTA23 page opened no port chooser"
      fi
      import -window root "$out/kesta-wine-after-send.png"
    else
      fail "kesta.exe showed no window for the KESTA23 upload"
    fi
    wineserver -k || true
    wineserver -w || true
    stop_module
    # The page's tone when it opens is the first of the list.
    first_tone=$(cli ctcss --list | head -1 | cut -f2)
    want=$(cli ctcss --port COM9 --tone "$first_tone" --dry-run | head -1 | tr 'A-F' 'a-f')
    if [ -n "$want" ] && [ "$(received window)" = "$want" ]; then
      pass "« Envoyer » on the KESTA23 page through the chooser's COM7: $want at the pseudo-terminal"
    else
      fail "« Envoyer » on the KESTA23 page: the pseudo-terminal got '$(received window)', the dry run of $first_tone gives '$want'"
    fi
  fi
fi

echo
if [ "$failures" -gt 0 ]; then
  echo "Windows checks under Wine: $failures failed."
  exit 1
fi
echo "Windows checks under Wine: all passed."
