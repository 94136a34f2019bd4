#!/usr/bin/env bash
# Builds kesta and runs the whole test suite headless.
# KESTA_SANITIZE=1 builds and runs it with AddressSanitizer and UBSan instead.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kesta_install_deps

build=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${KESTA_SANITIZE:-0}" = 1 ]; then
  build=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DKESTA_SANITIZE=ON)
  # Leaks count as failures too.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j2
