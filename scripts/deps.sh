#!/usr/bin/env bash
# Installs what kesta needs to build, test and run on Debian 12, when missing.
# Sourced by the other scripts; safe to run again.
set -euo pipefail

KESTA_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev qt6-svg-dev qt6-multimedia-dev libgl-dev libfontconfig-dev
  # the FFT of the Morse decoder and the tone meter
  libfftw3-dev
  # the English translation's tools, and Qt's own translations of its dialogs
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  fonts-dejavu-core fonts-liberation2
  xvfb xauth imagemagick
  # the Debian package and its checks, the icon renderer, screenshots
  appstream desktop-file-utils dpkg-dev file lintian librsvg2-bin xdotool
  # a silent sound server for the verification window's end-to-end test
  pulseaudio pulseaudio-utils
  # scripts/tidy.sh: the formatting and the static checks
  clang-format clang-tidy
  # a serial port at a remote site, reached over the network (the RFC 2217 and raw tests)
  ser2net
)

# The packages named (KESTA_PACKAGES when none is) that are not installed yet.
kesta_missing_packages() {
  local wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${KESTA_PACKAGES[@]}")
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

# Installs the packages named (KESTA_PACKAGES when none is) that are missing.
kesta_install_deps() {
  local missing
  missing=$(kesta_missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Please run as root or install sudo." >&2; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  kesta_install_deps
fi
