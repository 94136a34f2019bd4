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

build="" dist="" setup="" dll_path="" plugins="" only="tests installer com7 window"
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --dist) dist=$2; shift 2 ;;
    --setup) setup=$2; shift 2 ;;
    --dll-path) dll_path=$2; shift 2 ;;
    --plugins) plugins=$2; shift 2 ;;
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

# --- 1. the unit tests -------------------------------------------------------
if wanted tests && [ -n "$build" ] && [ -f "$build/CTestTestfile.cmake" ]; then
  if (cd "$build" && WINEPATH="$dll_path" QT_PLUGIN_PATH="$(winpath "$plugins")" \
    ctest --output-on-failure --timeout 900 >"$work/ctest.log" 2>&1); then
    pass "unit tests under Wine ($(grep -Eo '[0-9]+ tests passed|tests passed, [0-9]+ tests failed out of [0-9]+' "$work/ctest.log" | tail -1 || true))"
  else
    cat "$work/ctest.log"
    fail "unit tests under Wine"
  fi
  cp "$work/ctest.log" "$out/wine-ctest.log"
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
  if cli ports | grep -q '^COM7'; then
    pass "kesta-cli ports lists COM7"
  else
    fail "kesta-cli ports does not list COM7: $(cli ports)"
  fi
  stop_module

  start_module ctcss
  cli ctcss --port COM7 --tone 88.5 >"$work/ctcss.out" || true
  stop_module
  if [ "$(received ctcss)" = "49 09" ] && grep -q B2400 "$work/ctcss.speed"; then
    pass "kesta-cli ctcss --port COM7 --tone 88.5: 49 09 at $(cat "$work/ctcss.speed")"
  else
    fail "ctcss on COM7: got '$(received ctcss)' at $(cat "$work/ctcss.speed" 2>/dev/null); $(cat "$work/ctcss.out")"
  fi

  # One KESTA26 upload: the frames the Linux build's dry run lists, byte for byte.
  message="CQ DE F1ABC"
  start_module idkeyer
  started=$(date +%s.%N)
  cli idkeyer --port COM7 --message "$message" >"$work/idkeyer.out" || true
  ended=$(date +%s.%N)
  stop_module
  got=$(received idkeyer)
  linux_cli=$repo/build/cli/kesta-cli
  if [ -x "$linux_cli" ]; then
    want=$("$linux_cli" idkeyer --port COM9 --message "$message" --dry-run 2>/dev/null |
      grep -E '^([0-9A-F]{2} )*[0-9A-F]{2}$' | tr 'A-F' 'a-f' | tr '\n' ' ' | sed 's/ *$//')
    if [ -n "$want" ] && [ "$got" = "$want" ]; then
      pass "KESTA26 upload on COM7, byte for byte as the Linux dry run"
    else
      fail "KESTA26 upload on COM7: got '$got', the Linux dry run gives '$want'"
    fi
  else
    echo "SKIP: the KESTA26 frames' comparison needs the Linux build's kesta-cli ($linux_cli)"
  fi
  # The floor: every byte at 2400 baud (10 bits with start and stop) plus the pauses
  # the dry run lists.
  planned_ms=0
  [ -x "$linux_cli" ] && planned_ms=$("$linux_cli" idkeyer --port COM9 --message "$message" --dry-run 2>/dev/null |
    awk '/^pause [0-9]+ ms$/ {s += $2} END {print s + 0}')
  bytes=$(echo "$got" | wc -w)
  # The pauses between frames, from the arrival times.
  pauses=$(awk 'NR > 1 && $1 - last > 0.5 {printf "%.2f s ", $1 - last} {last = $1}' "$work/idkeyer")
  printf 'Figure: KESTA26 upload on COM7: %d bytes in %.2f s, kesta-cli.exe started and ended under Wine (pauses seen: %s; floor: %.3f s = the bytes at 2400 baud + %d ms of pauses)\n' \
    "$bytes" "$(echo "$ended - $started" | bc)" "${pauses:-none}" \
    "$(echo "$bytes * 10 / 2400 + $planned_ms / 1000" | bc -l)" "$planned_ms"

  # A Morse message to decode, written by kesta-cli itself.
  cli wav --message "CQ" -o "$(winpath "$work/cq.wav")" >/dev/null || true
  if cli listen morse --from "$(winpath "$work/cq.wav")" | grep -q "CQ"; then
    pass "kesta-cli listen morse --from a WAV file decodes CQ"
  else
    fail "kesta-cli listen morse: $(cli listen morse --from "$(winpath "$work/cq.wav")" | head -5)"
  fi

fi

# --- 4. the window -------------------------------------------------------------
if wanted window; then
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 2
  export DISPLAY=$display
  times=()
  for run in 1 2 3 4 5; do
    t0=$(date +%s.%N)
    (cd "$dist" && wine ./kesta.exe >/dev/null 2>&1) &
    shown=""
    for _ in $(seq 600); do
      if xdotool search --onlyvisible --name '^kesta' >/dev/null 2>&1; then
        shown=$(date +%s.%N)
        break
      fi
      sleep 0.1
    done
    if [ -z "$shown" ]; then
      fail "kesta.exe showed no window (run $run)"
      break
    fi
    times+=("$(echo "$shown - $t0" | bc)")
    if [ "$run" = 1 ]; then
      sleep 2
      import -window root "$out/kesta-wine-screenshot.png" && pass "screenshot: $out/kesta-wine-screenshot.png"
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
    ltimes=()
    for _ in 1 2 3 4 5; do
      t0=$(date +%s.%N)
      "$repo/build/app/kesta" >/dev/null 2>&1 &
      pid=$!
      for _ in $(seq 600); do
        xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
        sleep 0.1
      done
      ltimes+=("$(echo "$(date +%s.%N) - $t0" | bc)")
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    done
    echo "Figure: kesta on Linux, same X server, start-up to its window (median of 5): $(printf '%s\n' "${ltimes[@]}" | sort -n | sed -n 3p) s"
  fi
fi

echo
if [ "$failures" -gt 0 ]; then
  echo "Windows checks under Wine: $failures failed."
  exit 1
fi
echo "Windows checks under Wine: all passed."
