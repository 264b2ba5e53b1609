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
#  5. the linters, which need only the trees' compile databases: they run beside steps 1
#     to 4 from the moment the trees are configured, and report at the end.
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

echo "== the shipped tree, from the sources alone"
"$root/scripts/build.sh" win32
windows_tree=$(keeper_windows_tree)

lint_log=$(mktemp "${TMPDIR:-/tmp}/keeper-lint.XXXXXX")
lint_pid=
stop_lint() {
  if [ -n "$lint_pid" ]; then kill -- "-$lint_pid" 2>/dev/null || true; fi
  rm -f "$lint_log"
}
trap 'stop_lint; keeper_display_stop' EXIT
cmake --preset host >/dev/null
cmake --preset "$windows_tree" >/dev/null
# A session of its own, so that a run cut short ends every job of the linters.
KEEPER_LINT_TREE=$windows_tree setsid "$root/scripts/lint.sh" >"$lint_log" 2>&1 &
lint_pid=$!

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
"$root/scripts/build.sh" host
step ctest --preset host -j "$jobs"

if [ "$windows_tree" != win32 ]; then
  echo "== checks of the shipped 32-bit build that need no Wine"
  step ctest --preset win32 -LE wine
  "$root/scripts/build.sh" "$windows_tree"
fi

echo "== Windows suites under Wine ($windows_tree)"
keeper_display_start
step ctest --preset "$windows_tree"
keeper_display_stop

echo "== static analysis"
lint_status=0
wait "$lint_pid" || lint_status=$?
lint_pid=
cat "$lint_log"
step test "$lint_status" -eq 0

echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
