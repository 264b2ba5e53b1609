#!/usr/bin/env bash
# scripts/test.sh: builds everything and runs every test, one step after another:
#  1. the host tree: formconv and the portable code's tests under ASan, UBSan and LSan, a
#     short slice of the form-stream fuzzer, the scripts' own decisions;
#  2. the shipped 32-bit tree from the sources alone, and Keeper.exe built again from a
#     copy of the sources in another folder, which must give the same bytes;
#  3. the Windows suites under Wine, on a virtual display of their own, on the shipped
#     32-bit tree: natively where this machine runs 32-bit code, under emulation
#     (qemu-user) where its kernel refuses it; and a build of the 32-bit benchmark
#     programs, which no suite runs. Where neither works, the 64-bit tree's suites run
#     instead, and the shipped tree gets its checks that need no Wine and a reading of
#     its programs' imports against Wine's own 32-bit DLLs and the 64-bit build;
#  4. formconv built for Windows in a tree of its own and run under Wine, as a build on
#     Windows itself runs it: its form stream must be the same bytes;
#  5. the linters.
# Ends with each step's wall time, how the shipped build's suites ran (or why they could
# not), and the count of steps.
# KEEPER_JOBS caps the jobs of the build steps (the number of cores unless given).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
# Presets are read from the source folder.
cd "$root"
jobs=${KEEPER_JOBS:-$(nproc)}

passed=0 failed=0 skipped=0 times=()
step() {  # NAME COMMAND...
  local name=$1 started=$SECONDS result=ok
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)) result=FAILED; fi
  times+=("$(printf '%5d s  %-6s  %s' $((SECONDS - started)) "$result" "$name")")
}

"$root/scripts/setup.sh"
# Where the kernel refuses 32-bit code but qemu-user can run it, the whole run goes on
# under emulation, so that every Windows program of the shipped tree runs.
keeper_run_32bit_code bash "$root/scripts/test.sh" "$@"
# Which tree's Windows suites run here, and why when it is not the shipped one.
reason=$(mktemp)
trap 'keeper_display_stop; rm -f "$reason"' EXIT
windows_tree=$(keeper_windows_tree 2>"$reason") || { cat "$reason" >&2; exit 1; }
cat "$reason"
how_run="the shipped 32-bit build's Windows suites ran natively"
if keeper_32bit_emulated; then
  how_run="the shipped 32-bit build's Windows suites ran under emulation ($(keeper_qemu_version))"
elif [ "$windows_tree" != win32 ]; then
  how_run="the shipped 32-bit build's Windows suites did not run on this machine:"
  how_run+=" $(sed 's/; the 64-bit build.*//' "$reason"); the 64-bit build's suites ran"
  how_run+=" instead, and the 32-bit build was checked without Wine"
fi

build() {  # TREE
  echo "== build: $1"
  cmake --preset "$1" -DKEEPER_WERROR=ON >/dev/null && cmake --build --preset "$1" -j "$jobs"
}

step "build: host" build host
echo "== host suites"
step "host suites" ctest --preset host -j "$jobs"

step "build: win32" build win32
echo "== the shipped Keeper.exe built again elsewhere: the same bytes"
step "Keeper.exe built again: the same bytes" "$root/scripts/check-reproducible.sh" win32

[ "$windows_tree" = win32 ] || step "build: $windows_tree" build "$windows_tree"
echo "== Windows suites under Wine ($windows_tree)"
keeper_display_start
step "Windows suites ($windows_tree)" ctest --preset "$windows_tree" -j "$jobs"
keeper_display_stop
if [ "$windows_tree" != win32 ]; then
  echo "== the shipped 32-bit build's checks that need no Wine"
  step "win32 checks that need no Wine" ctest --preset win32 -LE wine
  echo "== the shipped 32-bit build's programs: what they import"
  step "win32 imports" python3 "$root/tests/pe/check_32bit_imports.py" build/win32 \
    "build/$windows_tree" /usr/lib/i386-linux-gnu/wine/i386-windows
  skipped=1
fi
# No suite runs the benchmark programs: their build, with the warnings as errors, shows
# that their code still compiles and that the start-up recorder, which the linker puts in
# front of WinMain@16, calls an entry that exists.
echo "== the shipped 32-bit build's benchmark programs build (the start-up recorder's entry)"
step "win32 benchmark programs build" \
  cmake --build --preset win32 -j "$jobs" --target keeper_bench

echo "== formconv built in a Windows tree and run under Wine"
same_form_stream_from_windows_formconv() (
  local preset=win64-formconv-in-tree
  keeper_wine_prefix "$root/build/$preset/wineprefix"
  build "$preset" &&
    cmp "$root/build/$preset/app/Unit1.dfm.bin" "$root/build/win32/app/Unit1.dfm.bin" &&
    echo "the same bytes as the win32 tree's form stream"
)
step "formconv in a Windows tree" same_form_stream_from_windows_formconv

echo "== static analysis"
step "lint" env KEEPER_LINT_TREE="$windows_tree" "$root/scripts/lint.sh"

echo "== wall time of each step"
printf '%s\n' "${times[@]}"
echo "$how_run"
echo "suites: $passed passed, $failed failed$([ "$skipped" -eq 0 ] || echo ", $skipped skipped")"
[ "$failed" -eq 0 ]
