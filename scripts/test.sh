#!/usr/bin/env bash
# scripts/test.sh: builds everything and runs every test:
#  1. the host tree and the shipped 32-bit tree, one after the other, each on every core;
#  2. then two lanes side by side:
#     - the Windows suites under Wine, several at once, each in a Wine prefix, on a
#       display and with a drive D: of its own, on the shipped 32-bit tree: natively where
#       this machine runs 32-bit code, under emulation (qemu-user) where its kernel refuses
#       it; where neither works, the 64-bit tree's suites instead, and the shipped tree
#       gets its checks that need no Wine and a reading of its programs' imports against
#       Wine's own 32-bit DLLs and the 64-bit build;
#     - at a lower priority, the steps that need no display, one after another: the host
#       suites (the portable code under ASan, UBSan and LSan, a short slice of the
#       form-stream fuzzer, the scripts' own decisions), Keeper.exe built again from a copy
#       of the sources in another folder (the same bytes), formconv built for Windows in
#       a tree of its own and run under Wine as a build on Windows runs it (the same form
#       stream), and the linters. Each step's output is kept and shown whole once the
#       step has ended.
#     The 32-bit benchmark programs are built before the lanes start, since two of the
#     suites build that tree.
# Ends with each step's wall time, how the shipped build's suites ran (or why they could
# not), and the count of steps.
# KEEPER_JOBS caps the jobs of the build steps (the number of cores unless given);
# KEEPER_WINE_SUITES, how many Windows suites run at once (4 unless given).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
# Presets are read from the source folder.
cd "$root"
jobs=${KEEPER_JOBS:-$(nproc)}
suites_at_once=${KEEPER_WINE_SUITES:-4}

"$root/scripts/setup.sh"
# Where the kernel refuses 32-bit code but qemu-user can run it, the whole run goes on
# under emulation, so that every Windows program of the shipped tree runs.
keeper_enter_32bit_code bash "$root/scripts/test.sh" "$@"

work=$(mktemp -d "${TMPDIR:-/tmp}/keeper-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Each step leaves its result and wall time in $work/steps, a line each:
# "RESULT SECONDS NAME"; the lanes each write their own lines.
record() {  # RESULT SECONDS NAME
  printf '%s %d %s\n' "$1" "$2" "$3" >>"$work/steps"
}
step() {  # NAME COMMAND...
  local name=$1 started=$SECONDS result=ok
  shift
  "$@" || result=FAILED
  record "$result" $((SECONDS - started)) "$name"
}
# A step whose output is kept and shown whole when it has ended, under its name.
quiet_step() {  # NAME COMMAND...
  local name=$1 log
  log=$(mktemp "$work/step.XXXXXX")
  step "$@" >"$log" 2>&1
  { echo "== $name"; cat "$log"; } >>"$work/quiet-output"
}

# Which tree's Windows suites run here, and why when it is not the shipped one.
windows_tree=$(keeper_windows_tree 2>"$work/reason") || { cat "$work/reason" >&2; exit 1; }
cat "$work/reason"
how_run="the shipped 32-bit build's Windows suites ran natively"
if keeper_is_32bit_emulated; then
  how_run="the shipped 32-bit build's Windows suites ran under emulation ($(keeper_qemu_version)"
  how_run+="$(keeper_emulation_chosen && echo ", chosen by KEEPER_EMULATE_32BIT=1"))"
elif [ "$windows_tree" != win32 ]; then
  how_run="the shipped 32-bit build's Windows suites did not run on this machine:"
  how_run+=" $(sed 's/; the 64-bit build.*//' "$work/reason"); the 64-bit build's suites ran"
  how_run+=" instead, and the 32-bit build was checked without Wine"
fi

build() {  # TREE
  echo "== build: $1"
  cmake --preset "$1" -DKEEPER_WERROR=ON >/dev/null && cmake --build --preset "$1" -j "$jobs"
}

step "build: host" build host
step "build: win32" build win32
# No suite runs the benchmark programs: their build, with the warnings as errors, shows
# that their code still compiles, and the link shows that the start-up recorder, which
# the linker puts in front of WinMain@16, calls an entry that exists. It is a cross build
# and link only, so it checks the 32-bit programs on every machine, whether or not it can
# run 32-bit code. It comes before the suites, two of which build this tree as a user's
# commands do (scripts.run, scripts.soak): two builds at once in one tree race on its files.
step "win32 benchmark programs build" cmake --build --preset win32 -j "$jobs" --target keeper_bench
[ "$windows_tree" = win32 ] || step "build: $windows_tree" build "$windows_tree"

# The lane of steps that need no display, at a lower priority than the Windows suites,
# whose checks of the watchdog's cycle then see the same machine they would alone.
same_form_stream_from_windows_formconv() (
  local preset=win64-formconv-in-tree prefix
  # In a copy of the prefix of the tree whose suites run here: a prefix of its own would
  # cost a Wine boot.
  prefix=$(keeper_wine_prefix_copy "$root/build/$windows_tree/wineprefix") || exit 1
  trap 'keeper_wine_end_run "$(dirname "$prefix")"' EXIT
  keeper_wine_prefix "$prefix"
  build "$preset" &&
    cmp "$root/build/$preset/app/Unit1.dfm.bin" "$root/build/win32/app/Unit1.dfm.bin" &&
    echo "the same bytes as the win32 tree's form stream"
)
# The lane runs its steps even where its priority cannot be lowered, which is then a failed
# step of its own, and a lane that stops before its last step is one too: no step of the
# command goes missing from the summary unnoticed.
no_display_lane() {
  local error
  if ! error=$(renice -n 10 -p "$BASHPID" 2>&1 >/dev/null); then
    record FAILED 0 "the steps that need no display at a lower priority: renice failed: ${error%%$'\n'*}"
  fi
  quiet_step "host suites" ctest --preset host -j "$jobs"
  quiet_step "Keeper.exe built again: the same bytes" "$root/scripts/check-reproducible.sh" win32
  quiet_step "formconv in a Windows tree" same_form_stream_from_windows_formconv
  quiet_step "lint" env KEEPER_LINT_TREE="$windows_tree" "$root/scripts/lint.sh"
  : >"$work/lane-ended"
}
no_display_lane &
lane=$!

echo "== Windows suites under Wine ($windows_tree), $suites_at_once at a time"
step "Windows suites ($windows_tree)" ctest --preset "$windows_tree" -j "$suites_at_once"
if [ "$windows_tree" != win32 ]; then
  echo "== the shipped 32-bit build's checks that need no Wine"
  step "win32 checks that need no Wine" ctest --preset win32 -LE wine
  echo "== the shipped 32-bit build's programs: what they import"
  step "win32 imports" python3 "$root/tests/pe/check_32bit_imports.py" build/win32 \
    "build/$windows_tree" /usr/lib/i386-linux-gnu/wine/i386-windows
fi

lane_status=0
wait "$lane" || lane_status=$?
[ -e "$work/lane-ended" ] ||
  record FAILED 0 "the steps that need no display: the lane stopped before its last step (status $lane_status)"
cat "$work/quiet-output" 2>/dev/null || true

echo "== wall time of each step, ${SECONDS} s in all"
passed=0 failed=0
while read -r result seconds name; do
  printf '%5d s  %-6s  %s\n' "$seconds" "$result" "$name"
  if [ "$result" = ok ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done <"$work/steps"
echo "$how_run"
skipped=$([ "$windows_tree" = win32 ] || echo ", 1 skipped")
echo "suites: $passed passed, $failed failed$skipped"
[ "$failed" -eq 0 ]
