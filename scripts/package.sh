#!/usr/bin/env bash
# scripts/package.sh [win32|win64]
#
# Sets up and builds the tree (win32, the shipped one, unless named), then makes the
# release with CPack in build/TREE/package:
#   Keeper-VERSION-TREE.zip        Keeper.exe, README.txt, LICENSE.txt
#   Keeper-VERSION-TREE-debug.zip  Keeper.exe.debug
#   SHA256SUMS                     their checksums (sha256sum -c SHA256SUMS checks them)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree=${1:-win32}
case $tree in
  win32 | win64) ;;
  *) echo "package: unknown tree: $tree (win32 or win64)" >&2; exit 2 ;;
esac
"$root/scripts/build.sh" "$tree"
cd "$root"
cmake --build --preset "$tree" --target package >/dev/null
echo "package: build/$tree/package"
(cd "build/$tree/package" && ls -1 ./*.zip SHA256SUMS && cat SHA256SUMS)
