#!/usr/bin/env bash
# Which Windows build the scripts run, decided from Wine's 32-bit loader: fed stand-in
# loaders and stand-in qemus, keeper_windows_tree must pick win32 for one that runs, fall
# back to win64 only when the kernel refuses the loader (Exec format error) and qemu
# cannot run it either, saying why, and fail as a set-up error when the loader is
# missing, not executable or broken, saying which in each case. Where this machine can
# emulate 32-bit code, win32 must be picked under emulation, and said so.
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
printf '#!/bin/sh\necho "qemu-i386 version 7.2.0 (Debian 1:7.2+dfsg-7)"\n' >"$work/qemu-7"
chmod +x "$work/qemu-7"

# loader | qemu | tree printed (empty: none) | status | what stderr must say
cases=(
  "working||win32|0|^$"
  "refused|missing|win64|0|kernel refuses 32-bit code .*refused: Exec format error\), and cannot run under emulation: .*missing is not installed.*; the 64-bit build"
  "refused|qemu-7|win64|0|Exec format error\), and cannot run under emulation: qemu-i386 7.2.0 is too old: 32-bit Wine needs qemu 8 or later; the 64-bit build"
  "missing||||set-up error: Wine's 32-bit loader .*missing is missing"
  "not-executable||||set-up error: .*not-executable cannot start: Permission denied"
  "no-interpreter||||set-up error: .*no-interpreter cannot start: No such file or directory"
  "broken||||set-up error: .*broken fails with status 1: wine: could not load ntdll.so"
)

failed=0
judge() {  # NAME TREE STATUS MESSAGE WANT_TREE WANT_STATUS WANT_MESSAGE
  if [ "$2" != "$5" ] || [ "$3" != "$6" ] || ! grep -Eq -- "$7" <<<"$4"; then
    echo "FAIL $1: printed '$2' with status $3 and message '$4';" \
      "expected '$5', status $6, message matching '$7'"
    failed=$((failed + 1))
  else
    echo "ok   $1: ${2:-no tree} ($4)"
  fi
}

for case in "${cases[@]}"; do
  IFS='|' read -r loader qemu want_tree want_status want_message <<<"$case"
  [ -n "$want_status" ] || want_status=1
  status=0
  # Not under emulation, whether or not this test itself runs under it.
  tree=$( keeper_binfmt=$work/no-binfmt_misc
          [ -z "$qemu" ] || keeper_qemu=$work/$qemu
          keeper_windows_tree "$work/$loader" 2>"$work/stderr") || status=$?
  judge "$loader${qemu:+ with $qemu}" "$tree" "$status" "$(cat "$work/stderr")" \
    "$want_tree" "$want_status" "$want_message"
done

# Under emulation the same loader that runs picks the shipped build and says how it runs.
if keeper_emulation_check 2>/dev/null; then
  status=0
  tree=$(keeper_emulate_32bit bash -c 'source "$1"; keeper_windows_tree "$2"' _ \
           "$here/../wine-env.sh" "$work/working" 2>"$work/stderr") || status=$?
  judge "working, under emulation" "$tree" "$status" "$(cat "$work/stderr")" \
    win32 0 "^32-bit code runs under emulation here: qemu-i386 [0-9]+\.[0-9.]+, in a namespace of its own$"
else
  echo "skip working, under emulation: $(keeper_emulation_check 2>&1)"
fi
exit $((failed > 0))
