#!/usr/bin/env bash
# windows_runner_test.sh PREFIX RUNNER STAND_IN STAND_IN_64 SUITE [ARGS...]
#
# Runs the suite runner under Wine as Windows runs it: no wine-run around it, in a fresh
# copy of the Wine prefix PREFIX in which no script maps D:, on a virtual display of its
# own. Where Wine's DefineDosDevice maps no drive for the session, D: is first mapped to
# an empty writable folder, as a hosted Windows runner's D: is, and the check says so.
# Then, through the runner:
#  - SUITE with ARGS passes, with STAND_IN as D:\Hi\Zantrel1.exe (STAND_IN_64, unless it
#    is "none", where 32-bit code runs under emulation, as scripts/wine-run chooses);
#  - a stand-in that a program leaves running is ended by the job, and named;
#  - a D: that holds a D:\Hi already is left alone, and the run stops, saying so in one line;
#  - what the runner made on D: is gone after each run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/wine-env.sh
source "$here/../../scripts/wine-env.sh"
keeper_enter_32bit_code bash "$here/windows_runner_test.sh" "$@"

[ $# -ge 5 ] || { echo "usage: windows_runner_test.sh PREFIX RUNNER STAND_IN STAND_IN_64 SUITE [ARGS...]" >&2; exit 2; }
base=$1 runner=$2 stand_in=$3 stand_in_64=$4
shift 4
if [ "$stand_in_64" != none ] && keeper_is_32bit_emulated; then stand_in=$stand_in_64; fi
loader=$(keeper_wine_loader "$runner")
if keeper_is_32bit_emulated; then
  KEEPER_32BIT_EMULATION=$(keeper_qemu_version)
  export KEEPER_32BIT_EMULATION
fi

# The run's folder holds its copy of the prefix and, where needed, its D:; the programs
# it starts carry its marker, so that ending the run ends them and no one else's.
copy= d_folder=
keeper_run_marker=("KEEPER_WINE_RUN=$(keeper_process_key $$)")
cleanup() {
  keeper_wine_end_all
  keeper_display_stop
  [ -z "$copy" ] || keeper_wine_end_run "$(dirname "$copy")"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
copy=$(keeper_wine_prefix_copy "$base")
keeper_wine_prefix "$copy"
rm -f "$WINEPREFIX/dosdevices/d:"
unset DISPLAY
keeper_display_start 96

failed=0
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
run() { env "${keeper_run_marker[@]}" "$loader" "$runner" "$@" 9>&- & wait $!; }
# The runner's lines as a Linux tool reads them: without the carriage returns of
# Windows' text mode.
unix_lines() { sed -i 's/\r$//' "$1"; }
# Nothing the runner made may stay on D: after a run.
d_left_clean() {
  if [ -n "$d_folder" ] && [ -n "$(ls -A "$d_folder")" ]; then
    fail "$1: the runner left on D: $(ls -A "$d_folder" | tr '\n' ' ')"
  fi
}

# Does the runner's own mapping show D:\Hi\Zantrel1.exe?
log=$(mktemp)
status=0
run --stand-in "$stand_in" cmd /c 'if exist D:\Hi\Zantrel1.exe (exit 0) else (exit 1)' 2>"$log" || status=$?
unix_lines "$log"
if [ "$status" -ne 0 ] && grep -q 'maps no drive for the session' "$log"; then
  d_folder=$(dirname "$copy")/d
  mkdir "$d_folder"
  ln -s "$d_folder" "$WINEPREFIX/dosdevices/d:"
  # Wine learns of its drives when its server starts.
  keeper_wine_end_all
  echo "windows_runner: Wine maps no drive for the session ($(tail -n 1 "$log"));" \
    "D: is mapped to an empty writable folder first, as a hosted Windows runner's D: is"
elif [ "$status" -ne 0 ]; then
  cat "$log"
  fail "the runner did not put the stand-in in D:\\Hi\\Zantrel1.exe (status $status)"
else
  echo "windows_runner: the runner mapped D: for the session itself"
fi
rm -f "$log"

echo "== $* through the runner"
status=0
run --stand-in "$stand_in" "$@" || status=$?
[ "$status" -eq 0 ] || fail "the suite, through the runner (status $status)"
d_left_clean "the suite"

echo "== a stand-in left running"
log=$(mktemp)
status=0
run --stand-in "$stand_in" cmd /c 'echo window>D:\Hi\mode.txt & start D:\Hi\Zantrel1.exe exe & exit 0' \
  2>"$log" || status=$?
unix_lines "$log"
cat "$log"
grep -q '^suite_runner: ending process [0-9]* (D:\\Hi\\Zantrel1.exe), left running by the suite' "$log" ||
  fail "the job did not end the stand-in left running, or did not name it"
[ "$status" -eq 0 ] || fail "a program that left a stand-in running (status $status)"
# Gone from this machine too, not only from the job's list; Wine's processes carry the
# prefix in their environment.
stand_in_left() {
  local environ
  for environ in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    if tr '\0' ' ' <"${environ%/environ}/cmdline" 2>/dev/null | grep -q Zantrel1; then return 0; fi
  done
  return 1
}
for _ in $(seq 50); do stand_in_left || break; sleep 0.1; done
if stand_in_left; then fail "the stand-in left running still runs after the runner has ended"; fi
d_left_clean "the stand-in left running"
rm -f "$log"

if [ -n "$d_folder" ]; then
  echo "== a D: that holds D:\\Hi already"
  mkdir "$d_folder/Hi"
  touch "$d_folder/Hi/theirs"
  log=$(mktemp)
  status=0
  run --stand-in "$stand_in" cmd /c 'exit 0' 2>"$log" || status=$?
  unix_lines "$log"
  cat "$log"
  [ "$status" -eq 3 ] || fail "a run on a D: that holds D:\\Hi ended with status $status, not 3"
  [ "$(wc -l <"$log")" -eq 1 ] && grep -q '^suite_runner: drive D: is taken (.*) and D:\\Hi exists there: left alone$' "$log" ||
    fail "a D: that holds D:\\Hi was not reported in one line"
  [ "$(ls -A "$d_folder/Hi")" = theirs ] || fail "the runner touched D:\\Hi, which was not its own"
  rm -rf "${d_folder:?}/Hi" "$log"
fi

[ "$failed" -eq 0 ] && echo "windows_runner: all passed"
[ "$failed" -eq 0 ]
