#!/usr/bin/env bash
# scripts/test.sh: builds everything and runs every test, one step after another:
#  1. the host tree: formconv and the portable code's tests under ASan, UBSan and LSan, a
#     short slice of the form-stream fuzzer, the scripts' own decisions;
#  2. the shipped 32-bit tree from the sources alone, and Keeper.exe built again from a
#     copy of the sources in another folder, which must give the same bytes;
#  3. the Windows suites under Wine, on a virtual display of their own: on the shipped
#     32-bit tree where this machine runs 32-bit code; elsewhere on the 64-bit tree, and
#     then the shipped tree's checks that need no Wine, its programs' imports, read
#     against Wine's own 32-bit DLLs and the 64-bit build, and a link of its benchmark
#     programs;
#  4. formconv built for Windows in a tree of its own and run under Wine, as a build on
#     Windows itself runs it: its form stream must be the same bytes;
#  5. the linters.
# Ends by saying what could not run on this machine, then the count of steps.
# KEEPER_JOBS caps the jobs of each step (the number of cores unless given).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
# Presets are read from the source folder.
cd "$root"
jobs=${KEEPER_JOBS:-$(nproc)}

passed=0 failed=0 skipped=0
step() {
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

"$root/scripts/setup.sh"
# Which tree's Windows suites run here, and why when it is not the shipped one.
reason=$(mktemp)
trap 'keeper_display_stop; rm -f "$reason"' EXIT
windows_tree=$(keeper_windows_tree 2>"$reason") || { cat "$reason" >&2; exit 1; }
cat "$reason"
not_run=''
if [ "$windows_tree" != win32 ]; then
  not_run="the shipped 32-bit build's Windows suites did not run on this machine:"
  not_run+=" $(sed 's/; the 64-bit build.*//' "$reason"); the 64-bit build's suites ran"
  not_run+=" instead, and the 32-bit build was checked without Wine"
fi

build() {  # TREE
  echo "== build: $1"
  cmake --preset "$1" -DKEEPER_WERROR=ON >/dev/null && cmake --build --preset "$1" -j "$jobs"
}

step build host
echo "== host suites"
step ctest --preset host -j "$jobs"

step build win32
echo "== the shipped Keeper.exe built again elsewhere: the same bytes"
step "$root/scripts/check-reproducible.sh" win32

[ "$windows_tree" = win32 ] || step build "$windows_tree"
echo "== Windows suites under Wine ($windows_tree)"
keeper_display_start
step ctest --preset "$windows_tree" -j "$jobs"
keeper_display_stop
if [ "$windows_tree" != win32 ]; then
  echo "== the shipped 32-bit build's checks that need no Wine"
  step ctest --preset win32 -j "$jobs" -LE wine
  echo "== the shipped 32-bit build's programs: what they import"
  step python3 "$root/tests/pe/check_32bit_imports.py" build/win32 "build/$windows_tree" \
    /usr/lib/i386-linux-gnu/wine/i386-windows
  echo "== the shipped 32-bit build's benchmark programs link (the start-up recorder's entry)"
  step cmake --build --preset win32 -j "$jobs" --target bare_form_phases keeper_phases
  skipped=1
fi

echo "== formconv built in a Windows tree and run under Wine"
same_form_stream_from_windows_formconv() (
  local preset=win64-formconv-in-tree
  keeper_wine_prefix "$root/build/$preset/wineprefix"
  build "$preset" &&
    cmp "$root/build/$preset/app/Unit1.dfm.bin" "$root/build/win32/app/Unit1.dfm.bin" &&
    echo "the same bytes as the win32 tree's form stream"
)
step same_form_stream_from_windows_formconv

echo "== static analysis"
step env KEEPER_LINT_TREE="$windows_tree" "$root/scripts/lint.sh"

[ -z "$not_run" ] || echo "$not_run"
echo "suites: $passed passed, $failed failed$([ "$skipped" -eq 0 ] || echo ", $skipped skipped")"
[ "$failed" -eq 0 ]
