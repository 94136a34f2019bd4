#!/usr/bin/env bash
# Checks kesta's own sources: that they follow .clang-format, then clang-tidy (the
# checks of .clang-tidy) on every .cpp of our folders and the headers they include,
# never the files the build generates.
# Usage: scripts/tidy.sh [build-dir]   (default build/, configured by scripts/test.sh)
# Any finding is an error: the script then exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing: configure and build first (scripts/test.sh)" >&2
  exit 1
fi
# Formatting first: it costs a second, clang-tidy minutes.
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  echo "tidy: the files above do not follow .clang-format (clang-format -i FILE mends them)" >&2
  exit 1
fi

# The generated sources (moc, resources, version note) must exist for the files to parse.
cmake --build "$build" >/dev/null

# Our folders, anchored at this tree so that the build folder's copies never match.
root=$(pwd | sed 's/[][\.*^$(){}+?|]/\\&/g')
folders='app|audio|cli|link|modules|protocol|resources|signal|tests|tools|ui'
run-clang-tidy -quiet -p "$build" -j "$(nproc)" \
  -header-filter="^$root/($folders)/" "^$root/($folders)/.*\.cpp\$"
