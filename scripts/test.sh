#!/usr/bin/env bash
# scripts/test.sh: builds everything and runs every test suite.
#  1. the host suites (portable code, under ASan, UBSan and LSan);
#  2. the Windows suites under Wine, on a virtual display of their own. They run the
#     shipped 32-bit build where this machine can execute 32-bit code, and otherwise the
#     64-bit build of the same sources.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"

"$root/scripts/build.sh" host win32

passed=0 failed=0
step() {
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

echo "== host suites"
step ctest --test-dir "$root/build/host" --output-on-failure

windows_tree=win32
if ! keeper_can_run_32bit; then
  echo "== note: this machine cannot execute 32-bit code; the Windows suites run the 64-bit build"
  echo "== checks of the shipped 32-bit build that need no Wine"
  step ctest --test-dir "$root/build/win32" --output-on-failure -LE wine
  windows_tree=win64
  "$root/scripts/build.sh" win64
fi

echo "== Windows suites under Wine ($windows_tree)"
keeper_display_start
trap keeper_display_stop EXIT
step ctest --test-dir "$root/build/$windows_tree" --output-on-failure

echo "== static analysis"
step env KEEPER_LINT_TREE=$windows_tree "$root/scripts/lint.sh"

echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
