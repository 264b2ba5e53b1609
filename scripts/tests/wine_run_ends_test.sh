#!/usr/bin/env bash
# scripts/tests/wine_run_ends_test.sh PREFIX
#
# What scripts/wine-run ends, tried with Wine's own 64-bit programs in the test's prefix
# PREFIX (made once). A program of the run starts a stray: a Unix process that no Wine
# server knows, started through winebrowser, whose browser is a script of the test's.
#  - A run with WINEPREFIX exported, as a user who set it has it: the stray is ended with
#    the run; a process of the user's with the same WINEPREFIX and the run's own tools are
#    left alone, and the run ends with its program's status.
#  - A run killed with SIGKILL while its program runs: once the next run beside the same
#    prefix has ended, no process of the killed run is left (its Wine server and programs,
#    its stray, its display) and neither its copy of the prefix nor its drive D: is.
# Every process that a run started carries the test's own variable KEEPER_TEST_RUN, which
# the test judges by and, at its end, ends by.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wine_run=$here/../wine-run
# shellcheck source=scripts/wine-env.sh
source "$here/../wine-env.sh"
# shellcheck source=scripts/tests/within.sh
source "$here/within.sh"
[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
prefix=$(realpath -m "$1")
unset DISPLAY

work=$(mktemp -d "${TMPDIR:-/tmp}/keeper-wine-run-test.XXXXXX")
tokens=() user=
# The processes that carry the variable KEEPER_TEST_RUN=TOKEN, a line each: "PID COMMAND".
carrying() {  # TOKEN
  local environ pid
  for environ in $(grep -lzxF "KEEPER_TEST_RUN=$1" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/} pid=${pid%/environ}
    echo "$pid $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")"
  done
}
finish() {
  local token pid _
  for token in "${tokens[@]}"; do
    while read -r pid _; do kill -KILL "$pid" 2>/dev/null; done < <(carrying "$token")
  done
  [ -z "$user" ] || kill "$user" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# Whether process PID runs: a process ended but not yet reaped is a zombie.
alive() {  # PID
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

failed=0
check() {  # NAME CONDITION...
  local name=$1
  shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failed=$((failed + 1)); fi
}

# The browser that winebrowser starts: it says its process id, then waits.
browser=$prefix.browser
mkdir -p "$(dirname "$prefix")"
printf '#!/bin/sh\necho $$ >>"$KEEPER_TEST_STRAYS"\nexec sleep 600\n' >"$browser"
chmod +x "$browser"
if [ ! -f "$prefix/.keeper-browser" ]; then
  (keeper_wine_prefix "$prefix" &&
     "$keeper_wine64" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ \
       /d "$browser" /f >/dev/null 2>&1 && /usr/lib/wine/wineserver -w &&
     touch "$prefix/.keeper-browser") || { echo "FAIL: could not make the prefix $prefix"; exit 1; }
fi

# A batch file that starts the stray, waits until it has said its id, and then, with
# "stay", runs notepad until it is ended.
strays=$work/strays
win_strays="Z:$(tr / '\\' <<<"$strays")"
printf '@echo off\r\nwinebrowser http://127.0.0.1/\r\n:wait\r\nif not exist "%s" goto wait\r\nif "%%1"=="stay" notepad\r\n' \
  "$win_strays" >"$work/stray.bat"
cmd=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/cmd.exe
batch="Z:$(tr / '\\' <<<"$work/stray.bat")"

# Execs wine-run with ARGS, its stderr in $work/said-TOKEN.
run() {  # TOKEN ARGS...
  exec env KEEPER_TEST_RUN="$1" KEEPER_TEST_STRAYS="$strays" "$wine_run" "${@:2}" 2>"$work/said-$1"
}

# 1. The run ends its stray, and nothing of the user's.
WINEPREFIX=$prefix sleep 600 &
user=$!
tokens+=(shared)
status=0
(export WINEPREFIX=$prefix; run shared --prefix "$prefix" "$cmd" /c "$batch") || status=$?
stray=$(head -n 1 "$strays" 2>/dev/null)
check "the run ends with its program's status (it ended with $status)" [ "$status" -eq 0 ]
[ "$status" -eq 0 ] || sed 's/^/  wine-run said: /' "$work/said-shared"
check "the program started a stray" [ -n "$stray" ]
check "the run's stray $stray is ended" eval '! alive "$stray"'
check "the user's process with the same WINEPREFIX runs on" alive "$user"
# Besides its stray, the run may end Wine's programs that it started, but nothing else.
others=$(grep '^wine-run: ending process ' "$work/said-shared" |
           grep -v "^wine-run: ending process $stray," | grep -v '\.exe')
check "the run ends its stray and Wine's programs alone${others:+: }${others//$'\n'/; }" \
  [ -z "$others" ]
# Its Wine server, which it spares, ends by itself once nothing uses it.
nothing_left() { [ -z "$(carrying "$1")" ]; }
check "nothing that the run started is left" within 30 nothing_left shared
rm -f "$strays"

# 2. A run killed while its program runs: the next run ends what it left.
tokens+=(killed)
(run killed --copy-of "$prefix" "$cmd" /c "$batch" stay) &
killed=$!
notepad_runs() { carrying killed | grep '^[0-9]* notepad' >/dev/null; }
check "the killed run's program runs" within 120 notepad_runs
notepad=$(carrying killed | sed -n 's/^\([0-9]*\) notepad.*/\1/p' | head -n 1)
copy=$(tr '\0' '\n' <"/proc/$notepad/environ" 2>/dev/null | sed -n 's/^WINEPREFIX=//p')
d_drive=$(readlink "$copy/dosdevices/d:")
kill -KILL "$killed"
wait "$killed" 2>/dev/null
check "the killed run leaves processes behind" [ -n "$(carrying killed)" ]
tokens+=(next)
(run next --copy-of "$prefix" "$cmd" /c "exit 0")
left=$(carrying killed)
check "after the next run, no process of the killed run is left${left:+: }${left//$'\n'/; }" \
  [ -z "$left" ]
gone() { [ -n "$1" ] && [ ! -e "$1" ]; }
check "after the next run, its copy of the prefix is gone (${copy:-none found})" gone "$copy"
check "after the next run, its drive D: is gone (${d_drive:-none found})" gone "$d_drive"
exit $((failed > 0))
