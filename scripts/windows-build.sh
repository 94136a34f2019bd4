#!/usr/bin/env bash
# kesta for 64-bit Windows, cross-built on Debian 12 with mingw-w64:
#   1. Qt 6.4.2 (Core, Gui, Widgets, Network, Test, SerialPort, Multimedia with its
#      Windows backend) and FFTW 3.3.10, from Debian's sources and the Qt Serial Port
#      archive kept in third_party/, with Debian's Qt as the host tools. Cached in
#      ~/.cache/kesta (KESTA_CACHE), outside the repository; an interrupted build
#      resumes where it stopped (ninja, plus a stamp per finished stage), so running
#      this script again is cheap.
#   2. kesta, kesta-cli, kesta-sim and the tests that need neither X11 nor a
#      pseudo-terminal.
#   3. The portable folder and kesta-<version>-windows-x64.zip.
#   4. The installer kesta-<version>-windows-x64-setup.exe (NSIS).
#   5. The checks under Wine, in a private prefix.
#
# Usage: scripts/windows-build.sh [STAGE...] [--background]
#   STAGE: qt (Qt and FFTW only), kesta, package, check, all (the default: every stage)
#   --background: start the given stages at the lowest priority, detached, logging to
#                 $KESTA_CACHE/windows-build.log, and return at once.
#   KESTA_WINDOWS_IF_READY=1: when the cached Qt is not complete, say so and stop
#                 with success instead of building it (what CI does).
set -euo pipefail

main() {
  local repo
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  # The copy that runs in the background works on the checkout it was started from.
  readonly REPO=${KESTA_REPO:-$repo}
  readonly QT_VERSION=6.4.2
  readonly CACHE=${KESTA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kesta}
  readonly QT_PREFIX=$CACHE/qt-mingw-$QT_VERSION
  readonly QT_WORK=$CACHE/qt-mingw-$QT_VERSION-build
  readonly QT_COMPLETE=$QT_PREFIX/.kesta-qt-complete
  readonly FFTW_PREFIX=$CACHE/fftw-mingw-3.3.10
  readonly HOST_CMAKE_DIR=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/cmake
  readonly OUT=${KESTA_WINDOWS_OUT:-$REPO/build-windows}
  readonly JOBS=${KESTA_JOBS:-$(nproc)}

  local stages=() background=0
  for a in "$@"; do
    case $a in
      --background) background=1 ;;
      qt | kesta | package | check | all) stages+=("$a") ;;
      *) echo "windows-build.sh: unknown argument: $a" >&2; exit 2 ;;
    esac
  done
  [ ${#stages[@]} -eq 0 ] && stages=(all)

  mkdir -p "$CACHE"
  if [ $background -eq 1 ]; then
    # A copy runs, so that editing or updating the checkout cannot disturb it.
    mkdir -p "$CACHE/run/scripts" "$CACHE/run/cmake"
    cp "$REPO/scripts/windows-build.sh" "$REPO/scripts/windows-deps.sh" "$CACHE/run/scripts/"
    cp "$REPO/cmake/mingw-w64-x86_64.cmake" "$CACHE/run/cmake/"
    KESTA_REPO=$REPO nohup nice -n 19 bash "$CACHE/run/scripts/windows-build.sh" "${stages[@]}" \
      >>"$CACHE/windows-build.log" 2>&1 </dev/null &
    echo "Started in the background (process $!), at the lowest priority."
    echo "Log: $CACHE/windows-build.log; running this script again resumes where it stopped."
    return 0
  fi

  # shellcheck source=windows-deps.sh
  source "$REPO/scripts/windows-deps.sh"
  local want
  for want in "${stages[@]}"; do
    case $want in
      qt) stage_qt ;;
      kesta) need_qt && stage_kesta ;;
      package) need_qt && stage_package ;;
      check) need_qt && stage_check ;;
      all)
        if [ "${KESTA_WINDOWS_IF_READY:-0}" = 1 ]; then
          need_qt || return 0
          qt_figures
        else
          stage_qt
        fi
        stage_kesta
        stage_package
        stage_check
        ;;
    esac
  done
}

log() { printf '\n== %s: %s\n' "$(date -u +%H:%M:%S)" "$*"; }

source_repo() { echo "$REPO"; }

need_qt() {
  if [ -f "$QT_COMPLETE" ]; then
    return 0
  fi
  echo "The cross-built Qt is not complete yet ($QT_COMPLETE is missing):"
  echo "skipping the Windows build and its Wine checks. 'scripts/windows-build.sh qt' builds it"
  echo "(about 6 minutes of 15 cores, hours on a loaded two-core machine; it resumes where it"
  echo "stopped)."
  if [ -f "$CACHE/windows-build.log" ]; then
    echo "Progress of the last Qt build: $(progress_line)"
  fi
  return 1
}

# The part being built and its last ninja step: "qtbase: building [120/774]".
progress_line() {
  local part step
  part=$(grep -aE '^== ' "$CACHE/windows-build.log" | tail -1 | sed -E 's/^== [0-9:]+: //; s/ \(.*//')
  step=$(grep -aoE '^\[[0-9]+/[0-9]+\]' "$CACHE/windows-build.log" | tail -1 || true)
  echo "$part $step"
}

stamp() { touch "$QT_WORK/stamps/$1"; }
done_already() { [ -f "$QT_WORK/stamps/$1" ]; }

# Debian's source packages, fetched with a private apt configuration: deb-src entries made
# from this machine's own apt sources, lists kept in the cache. The system's apt setup is
# left as it is. apt-get checks each file against the signed Sources index.
fetch_debian_source() {
  local package=$1 version=$2 dir=$3
  [ -d "$dir" ] && return 0
  local apt=$CACHE/apt
  mkdir -p "$apt/lists/partial" "$apt/parts" "$apt/archives/partial" "$CACHE/src"
  : >"$apt/sources.list"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt/parts/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' /etc/apt/sources.list >>"$apt/sources.list"
  fi
  local opts=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/parts"
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache::archives="$apt/archives")
  [ "$(id -u)" -eq 0 ] && opts+=(-o APT::Sandbox::User=root)
  if [ ! -f "$apt/updated" ]; then
    apt-get "${opts[@]}" update -qq
    touch "$apt/updated"
  fi
  (cd "$CACHE/src" && apt-get "${opts[@]}" source --download-only "$package=$version")
  rm -rf "$dir.tmp"
  dpkg-source -x "$CACHE/src/${package}_${version#*:}.dsc" "$dir.tmp"
  mv "$dir.tmp" "$dir"
}

# The version of the Debian source a host package was built from: the cross-built Qt
# must be the same release as the host tools.
debian_source_version() {
  dpkg-query -W -f='${source:Version}' "$1"
}

qt_serialport_source() {
  local dir=$CACHE/src/qtserialport-everywhere-src-$QT_VERSION
  [ -d "$dir" ] && return 0
  local vendor
  vendor=$(source_repo)/third_party/qtserialport-$QT_VERSION
  (cd "$vendor" && sha256sum --check --strict SHA256SUMS) || {
    echo "Qt Serial Port's archive does not match its SHA-256 in $vendor/SHA256SUMS." >&2
    exit 1
  }
  rm -rf "$dir.tmp"
  mkdir -p "$dir.tmp"
  tar -xJf "$vendor/qtserialport-everywhere-src-$QT_VERSION.tar.xz" -C "$dir.tmp" --strip-components=1
  mv "$dir.tmp" "$dir"
}

toolchain_file() {
  # The cache keeps its own copy: a resumed build must not depend on one checkout.
  mkdir -p "$CACHE/toolchain"
  local repo_file
  repo_file=$(source_repo)/cmake/mingw-w64-x86_64.cmake
  [ -f "$repo_file" ] || repo_file=$CACHE/run/cmake/mingw-w64-x86_64.cmake
  cmp -s "$repo_file" "$CACHE/toolchain/mingw-w64-x86_64.cmake" ||
    cp "$repo_file" "$CACHE/toolchain/mingw-w64-x86_64.cmake"
  echo "$CACHE/toolchain/mingw-w64-x86_64.cmake"
}

build_fftw() {
  done_already fftw && return 0
  local src=$CACHE/src/fftw3
  fetch_debian_source fftw3 "$(debian_source_version libfftw3-dev)" "$src"
  log "FFTW (single precision, static) for Windows"
  cmake -S "$src" -B "$QT_WORK/fftw" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(toolchain_file)" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$FFTW_PREFIX" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DENABLE_FLOAT=ON -DENABLE_SSE=ON -DENABLE_SSE2=ON \
    -DENABLE_THREADS=OFF -DENABLE_OPENMP=OFF -DDISABLE_FORTRAN=ON \
    -DCMAKE_C_FLAGS="-DWITH_OUR_MALLOC"  # aligned memory of its own, as configure --with-our-malloc
  cmake --build "$QT_WORK/fftw" -j "$JOBS"
  cmake --install "$QT_WORK/fftw"
  stamp fftw
}

# qtbase, trimmed to what kesta uses. Multimedia needs Network.
build_qtbase() {
  done_already qtbase && return 0
  local src=$CACHE/src/qtbase
  fetch_debian_source qt6-base "$(debian_source_version qt6-base-dev)" "$src"
  # Debian's source leaves out the Wintab headers (not free): no tablet events, which
  # kesta does not use anyway. Without Direct2D, Qt Gui leaves out the DirectWrite 3
  # font database that the platform plugin would still call: the default GDI one stays.
  local args=(-DCMAKE_TOOLCHAIN_FILE="$(toolchain_file)"
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$HOST_CMAKE_DIR"
    -DCMAKE_INSTALL_PREFIX="$QT_PREFIX" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF -DINPUT_opengl=no
    -DFEATURE_opengl=OFF -DFEATURE_direct2d=OFF -DFEATURE_vulkan=OFF -DFEATURE_openssl=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_directwrite3=OFF
    -DFEATURE_concurrent=ON -DFEATURE_xml=ON
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF)
  # Configured again only when the options changed: ninja then rebuilds what they touch.
  if [ ! -f "$QT_WORK/qtbase/build.ninja" ] ||
    [ "$(cat "$QT_WORK/qtbase.options" 2>/dev/null)" != "${args[*]}" ]; then
    log "qtbase: configuring"
    cmake -S "$src" -B "$QT_WORK/qtbase" -G Ninja "${args[@]}"
    printf '%s' "${args[*]}" >"$QT_WORK/qtbase.options"
  fi
  log "qtbase: building ($(ninja -C "$QT_WORK/qtbase" -n 2>/dev/null | grep -c '^\[' || true) steps left)"
  # Core and Test first: what the protocol layer's tests need, ready early.
  cmake --build "$QT_WORK/qtbase" -j "$JOBS" --target Core Test
  cmake --build "$QT_WORK/qtbase" -j "$JOBS"
  cmake --install "$QT_WORK/qtbase"
  stamp qtbase
}

# A Qt module on top of the installed qtbase, configured as Qt's qt-configure-module does.
build_qt_module() {
  local name=$1 src=$2
  shift 2
  done_already "$name" && return 0
  local args=(-DCMAKE_TOOLCHAIN_FILE="$QT_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake"
    -DCMAKE_INSTALL_PREFIX="$QT_PREFIX" -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "$@")
  # Configured again when its options changed, as qtbase.
  if [ ! -f "$QT_WORK/$name/build.ninja" ] ||
    [ "$(cat "$QT_WORK/$name.options" 2>/dev/null)" != "${args[*]}" ]; then
    log "$name: configuring"
    cmake -S "$src" -B "$QT_WORK/$name" -G Ninja "${args[@]}"
    printf '%s' "${args[*]}" >"$QT_WORK/$name.options"
  fi
  log "$name: building"
  cmake --build "$QT_WORK/$name" -j "$JOBS"
  cmake --install "$QT_WORK/$name"
  stamp "$name"
}

# Qt Multimedia compiles its video shaders with Qt Shader Tools' host tool (Debian's qsb).
# The cross build looks for the ShaderTools package; this one gives it the host tool and
# its CMake functions, with no Windows ShaderTools library (Multimedia does not link one).
shader_tools_package() {
  local dir=$QT_WORK/shadertools-host
  mkdir -p "$dir"
  cat >"$dir/Qt6ShaderToolsConfig.cmake" <<EOF
set(Qt6ShaderToolsTools_DIR "$HOST_CMAKE_DIR/Qt6ShaderToolsTools")
# The tools' package brings qt_internal_add_shaders (Qt6ShaderToolsMacros.cmake) with it.
find_package(Qt6ShaderToolsTools $QT_VERSION CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(Qt6ShaderTools_FOUND TRUE)
EOF
  cat >"$dir/Qt6ShaderToolsConfigVersion.cmake" <<EOF
set(PACKAGE_VERSION $QT_VERSION)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)
  set(PACKAGE_VERSION_EXACT TRUE)
endif()
EOF
  echo "$dir"
}

# Qt Multimedia looks for Media Foundation's libraries as Windows spells them (Mf,
# Mfplat, Propsys...); mingw-w64's are in lower case, and Linux file names are not
# case-blind. Without them there is no Windows audio backend at all (FEATURE_wmf=ON
# makes that an error). Fills the caller's array wmf.
media_foundation_libraries() {
  local lib=/usr/x86_64-w64-mingw32/lib name
  for name in mf mfuuid mfplat mfcore propsys; do
    [ -f "$lib/lib$name.a" ] || { echo "mingw-w64 has no lib$name.a in $lib" >&2; exit 1; }
    wmf+=("-DWMF_${name^^}_LIBRARY=$lib/lib$name.a")
  done
}

# The same with headers: Qt Multimedia's Windows code includes <Mferror.h>, "Mfidl.h",
# "QUrl.h"..., which mingw-w64 and Qt have in lower case. A folder of one-line headers,
# one for each such include found in the sources, leads to the real ones. Prints the folder.
case_headers() {
  local src=$1 dir=$QT_WORK/case-headers h lower d found
  local dirs=(/usr/x86_64-w64-mingw32/include "$QT_PREFIX"/include/Qt*)
  mkdir -p "$dir"
  while read -r h; do
    lower=${h,,}
    [ "$lower" != "$h" ] || continue
    found=0
    for d in "${dirs[@]}"; do
      [ -f "$d/$h" ] && continue 2
      [ -f "$d/$lower" ] && found=1
    done
    [ $found -eq 1 ] || continue
    printf '#include <%s>\n' "$lower" >"$dir/$h.tmp"
    if cmp -s "$dir/$h.tmp" "$dir/$h"; then rm "$dir/$h.tmp"; else mv "$dir/$h.tmp" "$dir/$h"; fi
  done < <(grep -rhoE '^\s*#\s*include\s*[<"][A-Za-z0-9_]+\.h[>"]' "$src" | sed -E 's/.*[<"]([^>"]+)[>"].*/\1/' | sort -u)
  echo "$dir"
}

# Each sitting adds its own duration, also when it is interrupted.
record_qt_time() {
  [ -n "${QT_STARTED:-}" ] || return 0
  echo $((SECONDS - QT_STARTED)) >>"$QT_WORK/seconds"
  QT_STARTED=
}

stage_qt() {
  if [ -f "$QT_COMPLETE" ]; then
    log "Qt $QT_VERSION for Windows: complete in $QT_PREFIX"
    qt_figures
    return 0
  fi
  # One build at a time in the cache (a background one may be running).
  exec 9>"$CACHE/qt-build.lock"
  if ! flock -n 9; then
    echo "Another Qt build is running in $CACHE (log: $CACHE/windows-build.log): wait for it." >&2
    return 1
  fi
  kesta_windows_install_deps
  mkdir -p "$QT_WORK/stamps"
  # The first build's time counts every sitting: each one adds its own duration.
  QT_STARTED=$SECONDS
  trap record_qt_time EXIT
  # qtbase first: Qt Core and Qt Test come early in it, and with them the
  # protocol layer's tests can be tried before the rest is there.
  build_qtbase
  build_fftw
  qt_serialport_source
  build_qt_module qtserialport "$CACHE/src/qtserialport-everywhere-src-$QT_VERSION"
  local wmf=()
  media_foundation_libraries
  fetch_debian_source qt6-multimedia "$(debian_source_version qt6-multimedia-dev)" "$CACHE/src/qtmultimedia"
  build_qt_module qtmultimedia "$CACHE/src/qtmultimedia" \
    -DQt6ShaderTools_DIR="$(shader_tools_package)" \
    -DFEATURE_spatialaudio=OFF -DFEATURE_spatialaudio_quick3d=OFF -DFEATURE_ffmpeg=OFF \
    -DFEATURE_gstreamer=OFF -DFEATURE_wmf=ON "${wmf[@]}" \
    -DCMAKE_CXX_FLAGS="-isystem $(case_headers "$CACHE/src/qtmultimedia/src")"
  trap - EXIT
  local spent=$((SECONDS - QT_STARTED))
  record_qt_time
  local total
  total=$(awk '{s += $1} END {print s}' "$QT_WORK/seconds")
  echo "$total" >"$QT_COMPLETE"
  log "Qt $QT_VERSION for Windows complete: $(du -sh "$QT_PREFIX" | cut -f1) in $QT_PREFIX"
  printf 'Qt cross-build: %d min %02d s in all (this sitting %d min %02d s), installed size %s\n' \
    $((total / 60)) $((total % 60)) $((spent / 60)) $((spent % 60)) "$(du -sh "$QT_PREFIX" | cut -f1)"
}

# The first Qt build's figures, as the cache keeps them.
qt_figures() {
  local total sittings
  total=$(cat "$QT_COMPLETE")
  sittings=$(wc -l <"$QT_WORK/seconds" 2>/dev/null || echo "?")
  printf 'Qt cross-build (cached): the first build took %d min %02d s in %s sittings; installed size %s\n' \
    $((total / 60)) $((total % 60)) "$sittings" "$(du -sh "$QT_PREFIX" | cut -f1)"
}

kesta_version() {
  sed -nE 's/^project\(kesta VERSION ([0-9.]+).*/\1/p' "$REPO/CMakeLists.txt"
}

# Where the mingw-w64 runtime DLLs are (libstdc++, libgcc, winpthread).
mingw_runtime_dirs() {
  local gcc_dir
  gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
  echo "$gcc_dir /usr/x86_64-w64-mingw32/lib /usr/x86_64-w64-mingw32/bin"
}

# The Windows paths of the folders the programs' DLLs are in, for WINEPATH.
wine_dll_path() {
  local dirs=("$QT_PREFIX/bin") d
  for d in $(mingw_runtime_dirs); do dirs+=("$d"); done
  local out="" first=1
  for d in "${dirs[@]}"; do
    [ $first -eq 1 ] || out+=";"
    out+="Z:${d//\//\\}"
    first=0
  done
  echo "$out"
}

stage_kesta() {
  kesta_windows_install_deps
  log "kesta for Windows"
  local started=$SECONDS launcher=""
  # ccache, when there, makes the next build cheap (CI builds again each time).
  command -v ccache >/dev/null && launcher=ccache
  export KESTA_WINDOWS_PREFIXES=$QT_PREFIX:$FFTW_PREFIX
  # FFTW's pkg-config file, and no other: the build machine's own must not leak in.
  export PKG_CONFIG_LIBDIR=$FFTW_PREFIX/lib/pkgconfig PKG_CONFIG_PATH='' PKG_CONFIG_SYSROOT_DIR=''
  cmake -S "$REPO" -B "$OUT/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$QT_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
    ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher} \
    -DQt6LinguistTools_DIR="$HOST_CMAKE_DIR/Qt6LinguistTools"
  cmake --build "$OUT/build" -j "$JOBS"
  printf 'kesta cross-build: %d s\n' $((SECONDS - started)) | tee "$OUT/kesta-build-time.txt"
}

# The DLLs `file` imports that are not the system's, found in the import table
# (objdump -p) and looked for in Qt's and mingw-w64's folders, then theirs in turn.
copy_imports() {
  local dest=$1 file=$2 name dir found
  while read -r name; do
    [ -e "$dest/$name" ] && continue
    found=""
    for dir in "$QT_PREFIX/bin" $(mingw_runtime_dirs); do
      if [ -f "$dir/$name" ]; then
        found=$dir/$name
        break
      fi
    done
    # Not ours to ship: the system's own (KERNEL32.dll, USER32.dll...).
    [ -n "$found" ] || continue
    cp "$found" "$dest/$name"
    copy_imports "$dest" "$found"
  done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p')
}

# The portable folder: what windeployqt would copy, found from the import tables.
layout() {
  local version=$1 dist=$2 build=$OUT/build
  rm -rf "$dist"
  mkdir -p "$dist"
  cp "$build/app/kesta.exe" "$build/cli/kesta-cli.exe" "$dist/"
  cp "$REPO/resources/icons/kesta.ico" "$dist/"
  mkdir -p "$dist/plugins/kesta"
  cp "$build/lib/kesta/kesta-sound.dll" "$dist/plugins/kesta/"
  # Qt's plugins kesta needs: the platform, the style, the picture formats, sound.
  local kind f
  for kind in platforms styles imageformats multimedia; do
    [ -d "$QT_PREFIX/plugins/$kind" ] || continue
    mkdir -p "$dist/plugins/$kind"
    for f in "$QT_PREFIX/plugins/$kind"/*.dll; do
      [ -e "$f" ] || continue
      # The Windows platform alone, as windeployqt copies.
      case $kind/$(basename "$f") in
        platforms/qwindows.dll) ;;
        platforms/*) continue ;;
      esac
      cp "$f" "$dist/plugins/$kind/"
    done
  done
  for f in "$dist"/*.exe "$dist"/plugins/*/*.dll; do
    copy_imports "$dist" "$f"
  done
  # Qt's own translations of its dialogs (the same release as Debian's).
  mkdir -p "$dist/translations"
  for f in /usr/share/qt6/translations/qtbase_fr.qm /usr/share/qt6/translations/qtbase_en.qm \
    /usr/share/qt6/translations/qt_fr.qm /usr/share/qt6/translations/qt_en.qm; do
    [ -f "$f" ] && cp "$f" "$dist/translations/"
  done
  cat >"$dist/qt.conf" <<'EOF2'
[Paths]
Prefix = .
Plugins = plugins
Translations = translations
EOF2
  # Debian's mingw-w64 runtime DLLs carry their debugging sections (libstdc++ is 23 MB
  # with them); Qt's and ours have symbols. Neither is of use to the people installing.
  for f in "$dist"/*.exe "$dist"/*.dll "$dist"/plugins/*/*.dll; do
    x86_64-w64-mingw32-strip --strip-unneeded "$f"
  done
  licences "$dist/licences"
}

# The terms of everything the folder carries, in licences/: kesta's own, Qt's DLLs
# (LGPL-3.0, which is GPL-3.0 plus permissions: both texts), the code Qt carries inside
# them, FFTW (GPL-2.0-or-later, linked into kesta's programs), the mingw-w64 runtime;
# README.txt says which file holds what and where each source is.
licences() {
  local dir=$1 qtbase=$CACHE/src/qtbase
  mkdir -p "$dir"
  cp "$REPO/packaging/copyright" "$dir/kesta.txt"
  cp "$qtbase/LICENSES/LGPL-3.0-only.txt" "$dir/Qt-LGPL-3.0-only.txt"
  cp "$qtbase/LICENSES/GPL-3.0-only.txt" "$dir/Qt-GPL-3.0-only.txt"
  cp "$CACHE/src/fftw3/COPYING" "$dir/FFTW-GPL-2.0-or-later.txt"
  cp "$CACHE/src/fftw3/COPYRIGHT" "$dir/FFTW-COPYRIGHT.txt"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$dir/mingw-w64-gcc-runtime.txt"
  cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dir/mingw-w64-winpthreads.txt"
  # The third-party code compiled into Qt's DLLs: each part of qtbase/src/3rdparty
  # that its build compiled, with Qt's own record of its licence.
  python3 - "$qtbase/src/3rdparty" "$QT_WORK/qtbase/build.ninja" >"$dir/Qt-third-party.txt" <<'PY'
import json, os, sys
root, ninja = sys.argv[1], open(sys.argv[2], encoding="utf-8").read()
print("Third-party code compiled into this Qt's DLLs (from Qt's qt_attribution.json files)\n")
for part in sorted(os.listdir(root)):
    record = os.path.join(root, part, "qt_attribution.json")
    if not os.path.isfile(record) or "src/3rdparty/%s/" % part not in ninja:
        continue
    entries = json.loads(open(record, encoding="utf-8").read(), strict=False)
    for e in entries if isinstance(entries, list) else [entries]:
        print("=" * 78)
        print("%s (%s), licence: %s" % (e.get("Name"), part, e.get("LicenseId")))
        if e.get("Copyright"):
            print(e["Copyright"].strip())
        files = e.get("LicenseFiles") or [e.get("LicenseFile")]
        for f in filter(None, files):
            path = os.path.join(root, part, f)
            if os.path.isfile(path):
                print("-" * 78)
                print(open(path, encoding="utf-8", errors="replace").read().strip())
        print()
PY
  cat >"$dir/README.txt" <<EOF2
kesta $(kesta_version) for Windows: what this folder carries, and under which terms

kesta.exe, kesta-cli.exe, plugins/kesta/kesta-sound.dll
    kesta's own programs: see kesta.txt. They have FFTW $(debian_source_version libfftw3-dev | sed 's/-.*//')
    (single precision) linked in: FFTW-GPL-2.0-or-later.txt, FFTW-COPYRIGHT.txt.
Qt6*.dll, plugins/ (but plugins/kesta), translations/qt*.qm
    Qt $QT_VERSION, under the GNU LGPL 3.0 (Qt-LGPL-3.0-only.txt, with the GNU GPL 3.0 it
    adds to: Qt-GPL-3.0-only.txt), with the third-party code in Qt-third-party.txt.
    The DLLs are Qt's own, unmodified, and may be replaced by others of the same release.
libstdc++-6.dll, libgcc_s_seh-1.dll
    GCC's runtime, GPL 3.0 with the GCC Runtime Library Exception: mingw-w64-gcc-runtime.txt.
libwinpthread-1.dll
    mingw-w64's winpthreads: mingw-w64-winpthreads.txt.

Sources: Qt Base and Qt Multimedia are Debian 12's source packages qt6-base
$(debian_source_version qt6-base-dev) and qt6-multimedia $(debian_source_version qt6-multimedia-dev); Qt Serial Port is
qtserialport-everywhere-src-$QT_VERSION.tar.xz, Qt's v$QT_VERSION tag as released, kept in kesta's
repository (third_party/qtserialport-$QT_VERSION); FFTW is Debian 12's fftw3 $(debian_source_version libfftw3-dev); the
runtime is Debian 12's gcc-mingw-w64 $(debian_source_version gcc-mingw-w64-x86-64-posix) and mingw-w64 $(debian_source_version mingw-w64-x86-64-dev). All are
at https://sources.debian.org and https://snapshot.debian.org; the way they were
built is kesta's scripts/windows-build.sh.
EOF2
}

# files.nsh / unfiles.nsh: the installer's list of the portable folder's files.
nsis_lists() {
  local dist=$1 files=$2 unfiles=$3 rel dir win
  : >"$files"
  : >"$unfiles"
  while IFS= read -r rel; do
    dir=$(dirname "$rel")
    win=${rel//\//\\}
    if [ "$dir" = . ]; then
      echo "SetOutPath \"\$INSTDIR\"" >>"$files"
    else
      echo "SetOutPath \"\$INSTDIR\\${dir//\//\\}\"" >>"$files"
    fi
    echo "File \"$dist/$rel\"" >>"$files"
    echo "Delete \"\$INSTDIR\\$win\"" >>"$unfiles"
  done < <(cd "$dist" && find . -type f | sed 's|^\./||' | sort)
  while IFS= read -r rel; do
    echo "RMDir \"\$INSTDIR\\${rel//\//\\}\"" >>"$unfiles"
  done < <(cd "$dist" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r)
}

make_installer() {
  local version=$1 dist=$2 setup=$3
  local files=$OUT/installer-files.nsh unfiles=$OUT/installer-unfiles.nsh
  nsis_lists "$dist" "$files" "$unfiles"
  makensis -V2 -DVERSION="$version" -DSOURCE="$dist" -DFILES="$files" -DUNFILES="$unfiles" \
    -DOUTFILE="$setup" -DSIZE_KB="$(du -sk "$dist" | cut -f1)" "$REPO/packaging/windows/kesta.nsi"
}

stage_package() {
  local version name dist
  version=$(kesta_version)
  name=kesta-$version-windows-x64
  dist=$OUT/$name
  log "The portable folder and $name.zip"
  layout "$version" "$dist"
  rm -f "$OUT/$name.zip"
  (cd "$OUT" && zip -qr9 "$name.zip" "$name")
  log "The installer $name-setup.exe"
  make_installer "$version" "$dist" "$OUT/$name-setup.exe"
  printf 'zip: %s bytes; installer: %s bytes\n' "$(stat -c %s "$OUT/$name.zip")" \
    "$(stat -c %s "$OUT/$name-setup.exe")" | tee "$OUT/package-sizes.txt"
}

stage_check() {
  local version name
  version=$(kesta_version)
  name=kesta-$version-windows-x64
  local checks=(bash "$REPO/scripts/windows-checks.sh" --build "$OUT/build" --dist "$OUT/$name"
    --setup "$OUT/$name-setup.exe" --dll-path "$(wine_dll_path)")
  "${checks[@]}"
}

# The whole script is read before it runs: editing it meanwhile changes nothing.
main "$@"
exit $?
