#!/usr/bin/env bash
# scripts/build.sh [host] [win32] [win64]
#
# Installs what the build needs (once), then configures and builds the named trees under
# build/ (all three when none is named):
#   build/host   Linux tools (formconv) and the portable code's tests, with sanitizers
#   build/win32  the shipped 32-bit Keeper.exe and its Windows tests
#   build/win64  the same sources for 64-bit Windows, for hosts that cannot run 32-bit code
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"

jobs=${KEEPER_JOBS:-$(nproc)}
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(host win32 win64)

build_host() {
  cmake -S "$root" -B "$root/build/host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$root/build/host" -j "$jobs"
}

build_windows() {
  local tree=$1 toolchain=$2
  [ -x "$root/build/host/tools/formconv/formconv" ] || build_host
  cmake -S "$root" -B "$root/build/$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" \
    -DKEEPER_FORMCONV="$root/build/host/tools/formconv/formconv" >/dev/null
  cmake --build "$root/build/$tree" -j "$jobs"
}

for tree in "${trees[@]}"; do
  case $tree in
    host) build_host ;;
    win32) build_windows win32 toolchain-mingw-i686.cmake ;;
    win64) build_windows win64 toolchain-mingw-x86_64.cmake ;;
    *) echo "unknown tree: $tree" >&2; exit 2 ;;
  esac
done
