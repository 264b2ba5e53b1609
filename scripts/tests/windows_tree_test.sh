#!/usr/bin/env bash
# Which Windows build the scripts run, decided from Wine's 32-bit loader: fed stand-in
# loaders and stand-in qemus, keeper_windows_tree must pick win32 for one that runs, fall
# back to win64 only when the kernel refuses the loader (Exec format error) and qemu
# cannot run it either, saying why, and fail as a set-up error when the loader is
# missing, not executable or broken, saying which in each case. Where this machine can
# emulate 32-bit code, win32 must be picked under emulation, and said so. Where emulation
# cannot be had, the reason names what failed.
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
# Stand-in qemus that say their version, as qemu does.
for version in 7.2.0 10.0.2 10.0.9 10.0.13; do
  printf '#!/bin/sh\necho "qemu-i386 version %s (Debian)"\n' "$version" >"$work/qemu-$version"
  chmod +x "$work/qemu-$version"
done

# loader | qemu | tree printed (empty: none) | status | what stderr must say
cases=(
  "working||win32|0|^$"
  "refused|missing|win64|0|kernel refuses 32-bit code .*refused: Exec format error\), and cannot run under emulation: .*missing is missing .*; the 64-bit build"
  "refused|qemu-7.2.0|win64|0|Exec format error\), and cannot run under emulation: qemu-i386 7.2.0 is too old: 32-bit Wine needs qemu 10.0.13 or later; the 64-bit build"
  "refused|qemu-10.0.2|win64|0|cannot run under emulation: qemu-i386 10.0.2 is too old: 32-bit Wine needs qemu 10.0.13 or later"
  "refused|qemu-10.0.9|win64|0|cannot run under emulation: qemu-i386 10.0.9 is too old: 32-bit Wine needs qemu 10.0.13 or later"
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
  # Undecided and not under emulation, whether or not this test itself runs under it.
  tree=$( unset KEEPER_32BIT_CODE
          keeper_binfmt=$work/no-binfmt_misc
          [ -z "$qemu" ] || keeper_qemu=$work/$qemu
          keeper_windows_tree "$work/$loader" 2>"$work/stderr") || status=$?
  judge "$loader${qemu:+ with $qemu}" "$tree" "$status" "$(cat "$work/stderr")" \
    "$want_tree" "$want_status" "$want_message"
done

# Why emulation cannot be had, named by what failed: user namespaces, the kernel, the
# mount, or the registration; each gives one line, and the entry then goes on once,
# natively undecided, never into a further namespace.
fake_unshare() {  # FAIL_AT: the command that fails in the namespace
  printf '#!/bin/bash\nif [[ "$*" == *"%s"* ]]; then\n  echo "unshare: %s: Operation not permitted" >&2\n  exit 1\nfi\nexec /usr/bin/unshare "$@"\n' "$1" "$1" >"$work/bin/unshare"
  chmod +x "$work/bin/unshare"
}
mkdir -p "$work/bin"
# what fails | kernel release | what the reason must say
reasons=(
  "true|6.18.0|^unprivileged user namespaces are switched off here"
  "nothing|6.1.0|^this kernel \(6\.1\.0\) gives no namespace a binfmt_misc of its own"
  "binfmt_misc binfmt_misc|6.18.0|^mounting a binfmt_misc of its own in a user namespace was refused"
)
for case in "${reasons[@]}"; do
  IFS='|' read -r fail_at release want <<<"$case"
  fake_unshare "$fail_at"
  why=$( unset KEEPER_32BIT_CODE
         PATH=$work/bin:$PATH keeper_qemu=$work/qemu-10.0.13
         eval "uname() { echo $release; }"
         keeper_emulation_check 2>&1 >/dev/null) && why="no failure"
  judge "emulation refused at '$fail_at'" - 0 "$why" - 0 "$want"
done
# The entry where emulation cannot be had: one line, and the 64-bit build, with no
# namespace entered.
said=$( unset KEEPER_32BIT_CODE
        keeper_wine32=$work/refused keeper_qemu=$work/qemu-10.0.13
        uname() { echo 6.1.0; }
        keeper_enter_32bit_code echo "entered a namespace"
        keeper_windows_tree 2>&1)
judge "entry on an old kernel" - 0 "$said" - 0 \
  "^this machine's kernel refuses 32-bit code, and cannot run it under emulation: this kernel \(6\.1\.0\) gives no namespace a binfmt_misc of its own \(Linux 6\.7 and later do\); the 64-bit build of the same sources runs instead
win64$"
# The registration refused inside the namespace: the check says so before anything is
# exec'd, and an entry that fails after its exec goes on without emulation, saying why.
if keeper_private_binfmt_check 2>/dev/null; then
  why=$( unset KEEPER_32BIT_CODE
         keeper_qemu=$work/qemu-10.0.13 keeper_binfmt_name='bad/name'
         keeper_emulation_check 2>&1 >/dev/null) && why="no failure"
  judge "registration refused" - 0 "$why" - 0 "^registering qemu-user in a binfmt_misc of its own failed: "
  said=$( unset KEEPER_32BIT_CODE
          keeper_qemu=$work/qemu-10.0.13 keeper_binfmt_name='bad/name'
          keeper_exec_under_emulation bash -c 'echo "decided: $KEEPER_32BIT_CODE"' 2>&1)
  judge "registration refused after the exec" - 0 "$said" - 0 \
    "^32-bit code: registering .* failed: .*
32-bit code: going on without emulation
decided: none: registering qemu-user in a binfmt_misc of its own failed: "
else
  echo "skip registration refused: $(keeper_private_binfmt_check 2>&1)"
fi

# Under emulation the same loader that runs picks the shipped build and says how it runs;
# a script below an entered one goes on as decided, without a namespace of its own.
if keeper_emulation_check 2>/dev/null; then
  status=0
  tree=$( unset KEEPER_32BIT_CODE
          keeper_exec_under_emulation bash -c 'source "$1"; keeper_windows_tree "$2"' _ \
            "$here/../wine-env.sh" "$work/working" 2>"$work/stderr") || status=$?
  judge "working, under emulation" "$tree" "$status" "$(cat "$work/stderr")" \
    win32 0 "^32-bit code runs under emulation here: qemu-i386 [0-9]+\.[0-9.]+, in a namespace of its own$"
  said=$( unset KEEPER_32BIT_CODE
          keeper_exec_under_emulation bash -c 'source "$1"
            keeper_enter_32bit_code echo "entered again"
            echo "went on: $KEEPER_32BIT_CODE"' _ "$here/../wine-env.sh" 2>&1)
  judge "entered once" - 0 "$said" - 0 "^went on: emulated$"
else
  echo "skip working, under emulation: $(keeper_emulation_check 2>&1)"
fi

# KEEPER_EMULATE_32BIT=1 chooses emulation where the loader runs natively: the entry goes
# under emulation, or, where that cannot be had, stops and says why rather than run natively.
said=$( unset KEEPER_32BIT_CODE
        export KEEPER_EMULATE_32BIT=1
        keeper_wine32=$work/working keeper_qemu=$work/missing
        exec 2>&1
        keeper_enter_32bit_code echo "entered a namespace"
        echo "went on: $KEEPER_32BIT_CODE")
judge "emulation chosen, qemu missing" - 0 "$said" - 0 \
  "^KEEPER_EMULATE_32BIT=1 chose emulation for 32-bit code, which cannot be had here: .*missing is missing"
said=$( unset KEEPER_32BIT_CODE
        export KEEPER_EMULATE_32BIT=0
        keeper_wine32=$work/working
        keeper_enter_32bit_code echo "entered a namespace"
        echo "went on: $KEEPER_32BIT_CODE")
judge "emulation not chosen" - 0 "$said" - 0 "^went on: native$"
if keeper_emulation_check 2>/dev/null; then
  said=$( unset KEEPER_32BIT_CODE
          export KEEPER_EMULATE_32BIT=1
          keeper_wine32=$work/working
          keeper_enter_32bit_code bash -c 'source "$1"
            keeper_is_32bit_emulated && echo "went on: $KEEPER_32BIT_CODE"' _ "$here/../wine-env.sh" 2>&1)
  judge "emulation chosen" - 0 "$said" - 0 "^went on: emulated$"
else
  echo "skip emulation chosen: $(keeper_emulation_check 2>&1)"
fi
exit $((failed > 0))
