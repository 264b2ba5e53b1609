#!/usr/bin/env bash
# scripts/test.sh: builds everything and runs every test suite.
#  1. the Windows suites under Wine, on a virtual display of their own. They run the
#     shipped 32-bit build where this machine can execute 32-bit code, and otherwise the
#     64-bit build of the same sources. Their tree is built first and the suites start at
#     once: they are the longest step;
#  2. beside them, at a lower priority, so that the suites get the cores first:
#     - the shipped 32-bit tree, from the sources alone; then Keeper.exe built again from
#       a copy of the sources in another folder, which must give the same bytes;
#     - formconv built for Windows in a tree of its own and run under Wine, as a build on
#       Windows itself runs it: its form stream must be the same bytes;
#     - the host suites (portable code, under ASan, UBSan and LSan; the scripts' decisions);
#     - the checks of the shipped 32-bit build that need no Wine, where the suites ran the
#       64-bit build;
#     - the linters, which need only the trees' compile databases.
# Each step's output is shown whole, the Windows suites' and the linters' at the end.
# KEEPER_JOBS caps the jobs of each step (the number of cores unless given).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
# Presets are read from the source folder.
cd "$root"
jobs=${KEEPER_JOBS:-$(nproc)}

passed=0 failed=0
step() {
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

"$root/scripts/setup.sh"
windows_tree=$(keeper_windows_tree)

logs=$(mktemp -d "${TMPDIR:-/tmp}/keeper-test.XXXXXX")
suites_pid='' lint_pid=''
stop_background() {
  # Each runs in a process group of its own, so that a run cut short ends every job in it.
  for pid in $suites_pid $lint_pid; do kill -- "-$pid" 2>/dev/null || true; done
  keeper_display_stop
  rm -rf "$logs"
}
trap stop_background EXIT

# Waits for a background step and shows its output; counts it as one step.
finish() {  # PID LOG
  local status=0
  wait "$1" || status=$?
  cat "$2"
  step test "$status" -eq 0
}

trees=(host win32)
[ "$windows_tree" = win32 ] || trees+=("$windows_tree")
for tree in "${trees[@]}"; do cmake --preset "$tree" >/dev/null; done
# Background steps get process groups of their own (job control) but stay in this session:
# where the kernel groups a session's processes for scheduling, priorities only weigh
# within such a group.
set -m
KEEPER_LINT_TREE=$windows_tree nice -n 10 "$root/scripts/lint.sh" >"$logs/lint" 2>&1 &
lint_pid=$!
set +m

echo "== the Windows suites' tree ($windows_tree)"
cmake --build --preset "$windows_tree" -j "$jobs"
keeper_display_start
set -m
ctest --preset "$windows_tree" >"$logs/suites" 2>&1 &
suites_pid=$!
set +m

# Everything from here on yields to the Windows suites.
renice -n 10 -p $$ >/dev/null

if [ "$windows_tree" != win32 ]; then
  echo "== the shipped tree, from the sources alone"
  cmake --build --preset win32 -j "$jobs"
fi

echo "== the shipped Keeper.exe built again elsewhere: the same bytes"
step "$root/scripts/check-reproducible.sh" win32

echo "== formconv built in a Windows tree and run under Wine"
same_form_stream_from_windows_formconv() (
  local preset=win64-formconv-in-tree
  keeper_wine_prefix "$root/build/$preset/wineprefix"
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" -j "$jobs" &&
    cmp "$root/build/$preset/app/Unit1.dfm.bin" "$root/build/win32/app/Unit1.dfm.bin" &&
    echo "the same bytes as the win32 tree's form stream"
)
step same_form_stream_from_windows_formconv

echo "== host suites"
cmake --build --preset host -j "$jobs"
step ctest --preset host -j "$jobs"

if [ "$windows_tree" != win32 ]; then
  echo "== checks of the shipped 32-bit build that need no Wine"
  step ctest --preset win32 -LE wine
fi

echo "== Windows suites under Wine ($windows_tree)"
finish "$suites_pid" "$logs/suites"
suites_pid=
keeper_display_stop

echo "== static analysis"
finish "$lint_pid" "$logs/lint"
lint_pid=

echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
