#!/usr/bin/env bash
# scripts/test.sh: builds everything and runs every test suite.
#  1. the shipped 32-bit tree, built first and on its own: it needs no other tree; then
#     Keeper.exe built again from a copy of the sources in another folder, which must
#     give the same bytes;
#  2. formconv built for Windows in a tree of its own and run under Wine, as a build on
#     Windows itself runs it: its form stream must be the same bytes;
#  3. the host suites (portable code, under ASan, UBSan and LSan; the scripts' decisions);
#  4. the Windows suites under Wine, on a virtual display of their own. They run the
#     shipped 32-bit build where this machine can execute 32-bit code, and otherwise the
#     64-bit build of the same sources;
#  5. the linters.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
# Presets are read from the source folder.
cd "$root"

passed=0 failed=0
step() {
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

echo "== the shipped tree, from the sources alone"
"$root/scripts/build.sh" win32

echo "== the shipped Keeper.exe built again elsewhere: the same bytes"
step "$root/scripts/check-reproducible.sh" win32

echo "== formconv built in a Windows tree and run under Wine"
same_form_stream_from_windows_formconv() (
  local preset=win64-formconv-in-tree
  keeper_wine_prefix "$root/build/$preset/wineprefix"
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" -j "${KEEPER_JOBS:-$(nproc)}" &&
    cmp "$root/build/$preset/app/Unit1.dfm.bin" "$root/build/win32/app/Unit1.dfm.bin" &&
    echo "the same bytes as the win32 tree's form stream"
)
step same_form_stream_from_windows_formconv

echo "== host suites"
"$root/scripts/build.sh" host
step ctest --preset host -j "${KEEPER_JOBS:-$(nproc)}"

windows_tree=$(keeper_windows_tree)
if [ "$windows_tree" != win32 ]; then
  echo "== checks of the shipped 32-bit build that need no Wine"
  step ctest --preset win32 -LE wine
  "$root/scripts/build.sh" "$windows_tree"
fi

echo "== Windows suites under Wine ($windows_tree)"
keeper_display_start
trap keeper_display_stop EXIT
step ctest --preset "$windows_tree"

echo "== static analysis"
step env KEEPER_LINT_TREE="$windows_tree" "$root/scripts/lint.sh"

echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
