#!/usr/bin/env bash
# Which Windows build the scripts run, decided from Wine's 32-bit loader: fed stand-in
# loaders, keeper_windows_tree must pick win32 for one that runs, fall back to win64 only
# when the kernel refuses the loader (Exec format error), and fail as a set-up error
# when the loader is missing, not executable or broken, saying which in each case.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/wine-env.sh
source "$here/../wine-env.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A file the kernel cannot execute: text without "#!" gives ENOEXEC from execve, as a
# 32-bit ELF does on a kernel without 32-bit support.
printf 'echo would run as a script\n' >"$work/refused"
chmod +x "$work/refused"
printf '#!/bin/sh\necho wine-8.0\n' >"$work/working"
chmod +x "$work/working"
printf '#!/bin/sh\necho "wine: could not load ntdll.so" >&2\nexit 1\n' >"$work/broken"
chmod +x "$work/broken"
printf '#!/bin/sh\necho wine-8.0\n' >"$work/not-executable"
printf '#!/nonexistent/interpreter\n' >"$work/no-interpreter"
chmod +x "$work/no-interpreter"

# loader | tree printed (empty: none) | status | what stderr must say
cases=(
  "working|win32|0|^$"
  "refused|win64|0|kernel refuses 32-bit code .*refused: Exec format error.*64-bit build"
  "missing|||set-up error: Wine's 32-bit loader .*missing is missing"
  "not-executable|||set-up error: .*not-executable cannot start: Permission denied"
  "no-interpreter|||set-up error: .*no-interpreter cannot start: No such file or directory"
  "broken|||set-up error: .*broken fails with status 1: wine: could not load ntdll.so"
)

failed=0
for case in "${cases[@]}"; do
  IFS='|' read -r loader want_tree want_status want_message <<<"$case"
  [ -n "$want_status" ] || want_status=1
  status=0
  tree=$(keeper_windows_tree "$work/$loader" 2>"$work/stderr") || status=$?
  message=$(cat "$work/stderr")
  if [ "$tree" != "$want_tree" ] || [ "$status" != "$want_status" ] ||
     ! grep -Eq -- "$want_message" <<<"$message"; then
    echo "FAIL $loader: printed '$tree' with status $status and message '$message';" \
      "expected '$want_tree', status $want_status, message matching '$want_message'"
    failed=$((failed + 1))
  else
    echo "ok   $loader: ${tree:-no tree} ($message)"
  fi
done
exit $((failed > 0))
