#!/usr/bin/env bash
# What the Windows cross-build (scripts/windows-build.sh) needs on Debian 12, beyond
# scripts/deps.sh: the mingw-w64 compilers, Qt's host tools, Wine for the checks, NSIS
# for the installer. Sourced by windows-build.sh; safe to run again.
set -euo pipefail

KESTA_WINDOWS_PACKAGES=(
  # 64-bit Windows compilers with posix threads (Qt needs std::thread), and objdump
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  # Debian's Qt 6.4.2 as the host tools (moc, rcc, uic, qsb, lrelease) of the cross-built Qt
  qt6-base-dev qt6-base-dev-tools qt6-shader-baker qt6-shadertools-dev qt6-tools-dev qt6-l10n-tools
  qt6-translations-l10n
  # Debian's sources of qtbase, qtmultimedia and FFTW (apt-get source, dpkg-source)
  dpkg-dev xz-utils perl
  cmake ninja-build pkg-config
  # the portable zip and the installer
  zip nsis
  # the checks: 64-bit Wine (wine64; `wine` gives the commands wine, wineboot,
  # wineserver), an X server for the window, screenshots
  wine wine64 xvfb xauth imagemagick xdotool python3 bc
)

# shellcheck source=scripts/deps.sh
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"

kesta_windows_install_deps() {
  kesta_install_deps "${KESTA_WINDOWS_PACKAGES[@]}"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  kesta_windows_install_deps
fi
