#!/usr/bin/env bash
# scripts/build.sh [--run] [host] [win32] [win64]
#
# Installs what the build needs (once), then configures and builds the named trees under
# build/ with the CMake presets of the same names (all three when none is named):
#   build/host   Linux: formconv and the portable code's tests, with sanitizers; the fuzzer
#   build/win32  the shipped 32-bit Keeper.exe and its Windows tests
#   build/win64  the same sources for 64-bit Windows, for hosts that cannot run 32-bit code
# With --run, only what running Keeper needs is installed, and only Keeper.exe and the
# demo target are built. Every tree builds what it needs from the sources alone.
# KEEPER_JOBS caps the jobs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/usage.sh
source "$root/scripts/usage.sh"

setup=() targets=()
if [ "${1:-}" = --run ]; then
  setup=(--run) targets=(--target Keeper zantrel1_stand_in)
  shift
fi
"$root/scripts/setup.sh" "${setup[@]}"

jobs=${KEEPER_JOBS:-$(nproc)}
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(host win32 win64)

# Presets are read from the source folder.
cd "$root"
for tree in "${trees[@]}"; do
  case $tree in
    host | win32 | win64) ;;
    *) keeper_usage "$0" >&2; exit 2 ;;
  esac
  cmake --preset "$tree" >/dev/null
  cmake --build --preset "$tree" -j "$jobs" "${targets[@]}"
done
