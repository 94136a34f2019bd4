#!/usr/bin/env bash
# Builds the Debian package and checks it the way a user would meet it: its
# control data and contents, lintian (no error, no warning), the desktop entry
# and AppStream metainfo, then installs it with apt-get, starts the installed
# kesta offscreen until it has painted its window, runs the installed
# kesta-cli, and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kesta_install_deps

build=${KESTA_PACKAGE_BUILD_DIR:-build}
app_id=example.kesta.kesta
# How long the installed program must keep running on its own.
run_seconds=3

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

fail() {
  echo "package-check: $*" >&2
  exit 1
}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
rm -f "$build"/kesta_*.deb
(cd "$build" && cpack -G DEB)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/kesta_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "expected $deb, found: $(ls "$build"/*.deb 2>/dev/null)"
echo "== $deb"

info=$(dpkg-deb --info "$deb")
echo "$info"
grep -q '^ Package: kesta$' <<<"$info" || fail "package name is not kesta"
grep -q "^ Version: ${version}\$" <<<"$info" || fail "version is not $version"
# Dependencies read by dpkg-shlibdeps from the libraries the programs link.
grep -q '^ Depends: .*libqt6widgets6' <<<"$info" || fail "no dependency on the Qt libraries"
grep -q '^ Depends: .*libqt6serialport6' <<<"$info" || fail "no dependency on Qt Serial Port"
# The sound plugin brings Qt Multimedia in.
grep -q '^ Depends: .*libqt6multimedia6' <<<"$info" || fail "no dependency on Qt Multimedia"

contents=$(dpkg-deb --contents "$deb")
echo "$contents"
expected=(
  ./usr/bin/kesta
  ./usr/bin/kesta-cli
  ./usr/bin/kesta-sim
  ./usr/lib/kesta/plugins/kesta-sound.so
  ./usr/share/man/man1/kesta.1.gz
  ./usr/share/man/man1/kesta-cli.1.gz
  ./usr/share/man/man1/kesta-sim.1.gz
  ./usr/share/bash-completion/completions/kesta-cli
  ./usr/share/doc/kesta/copyright
  ./usr/share/doc/kesta/changelog.gz
  "./usr/share/applications/$app_id.desktop"
  "./usr/share/metainfo/$app_id.metainfo.xml"
  ./usr/share/icons/hicolor/scalable/apps/kesta.svg
)
for size in 16 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/kesta.png")
done
for path in "${expected[@]}"; do
  awk '{print $NF}' <<<"$contents" | grep -qxF "$path" || fail "$path is missing from the package"
done

# Debian's own checks: any error or warning fails (informational tags are
# printed for the record). Overrides, if ever needed, ship in the package.
lintian --display-info --fail-on error,warning "$deb" || fail "lintian found errors or warnings"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for page in kesta kesta-cli kesta-sim; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$unpacked/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "the manual page of $page has faults: $warnings"
done
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/$app_id.metainfo.xml"
desktop-file-validate "$unpacked/usr/share/applications/$app_id.desktop"
for program in kesta kesta-cli kesta-sim; do
  file "$unpacked/usr/bin/$program" | grep -q 'ELF.*stripped' \
    || fail "usr/bin/$program is not a stripped program"
done
file "$unpacked/usr/share/icons/hicolor/256x256/apps/kesta.png" | grep -q 'PNG image data, 256 x 256' \
  || fail "the 256 pixel icon is not 256 x 256"

# Install it as a user would, dependencies from the archive.
already=0
dpkg-query -W -f='${Status}' kesta 2>/dev/null | grep -q "install ok installed" && already=1
remove_package() {
  if [ "$already" = 0 ]; then
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq kesta >/dev/null || true
  fi
  rm -rf "$unpacked"
}
trap remove_package EXIT
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb"
[ -x /usr/bin/kesta ] || fail "/usr/bin/kesta was not installed"

# The installed program, offscreen: it must paint its whole window and keep
# running until stopped (timeout's 124).
log=$(mktemp)
status=0
env QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.widgets.painting=true' \
  timeout "$run_seconds" /usr/bin/kesta >"$log" 2>&1 || status=$?
if [ "$status" != 124 ]; then
  cat "$log" >&2
  rm -f "$log"
  fail "the installed kesta stopped by itself (status $status)"
fi
if ! grep -Eq 'Syncing QRegion\(0,0 892x471\) of TfrmPrincipale' "$log"; then
  grep -m 20 'frmPrincipale' "$log" >&2 || true
  rm -f "$log"
  fail "the installed kesta did not paint its window"
fi
rm -f "$log"
echo "The installed kesta painted its 892 x 471 window and ran ${run_seconds} s."

# The installed kesta-cli: no widget or GUI library, its version, its help
# with the exit statuses.
libraries=$(ldd /usr/bin/kesta-cli)
if grep -Eq 'libQt6(Widgets|Gui)' <<<"$libraries"; then
  fail "kesta-cli needs a widget or GUI library: $libraries"
fi
[ "$(/usr/bin/kesta-cli --version)" = "kesta-cli $version" ] || fail "kesta-cli --version is wrong"
/usr/bin/kesta-cli --help | grep -q '^  130  interrompu' || fail "kesta-cli --help lacks the exit statuses"
status=0
/usr/bin/kesta-cli ctcss --port COM1 --tone 88 >/dev/null 2>&1 || status=$?
[ "$status" = 1 ] || fail "kesta-cli took an unknown tone (status $status)"
echo "The installed kesta-cli runs without widget or GUI libraries."
# Its completion, as an interactive bash loads it.
completion=$(bash -c 'source /usr/share/bash-completion/completions/kesta-cli
  COMP_WORDS=(kesta-cli seq); COMP_CWORD=1; _kesta_cli; echo "${COMPREPLY[*]}"')
[ "$completion" = sequencer ] || fail "the bash completion of kesta-cli does not work: $completion"

if [ "$already" = 0 ]; then
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq kesta
  [ ! -e /usr/bin/kesta ] || fail "/usr/bin/kesta is still there after removal"
  already=1 # removed: nothing left for the exit trap
fi
echo "package-check: all checks passed"
