#!/usr/bin/env bash
# scripts/run.sh [--d-drive DIR] [--seconds N]
#
# Builds Keeper if needed and runs it under Wine.
#  - Drive D: is a demo folder (build/demo-d) holding a stand-in Zantrel1 in D:\Hi\ that
#    shows a window titled "D:\Hi\Zantrel1.exe", or the folder DIR you name (it should
#    hold Hi\Zantrel1.exe).
#  - On your display when DISPLAY is set, otherwise on a virtual one.
#  - Says in the terminal when the target is started or crashes (for the demo stand-in,
#    which records both), and saves a screenshot of the screen to build/keeper.png once
#    Keeper's window shows.
#  - Runs until Keeper's window is closed, or for N seconds with --seconds.
#  - Runs the 32-bit build: natively, or under emulation (qemu-user) where the kernel
#    refuses 32-bit code; the 64-bit one only where neither works.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
# shellcheck source=scripts/usage.sh
source "$root/scripts/usage.sh"

# The options as given, for the run under emulation; parsing takes them off.
given=("$@")
d_drive='' seconds=''
while [ $# -gt 0 ]; do
  case $1 in
    --d-drive) [ $# -ge 2 ] || { keeper_usage "$0" >&2; exit 2; }
               d_drive=$(cd "$2" && pwd); shift 2 ;;
    --seconds) [ $# -ge 2 ] && [[ $2 =~ ^[0-9]+$ ]] || { keeper_usage "$0" >&2; exit 2; }
               seconds=$2; shift 2 ;;
    -h | --help) keeper_usage "$0"; exit 0 ;;
    *) keeper_usage "$0" >&2; exit 2 ;;
  esac
done

# Install first, only what running needs: which build runs depends on what Wine can do once
# it is there.
"$root/scripts/setup.sh" --run
keeper_enter_32bit_code bash "$root/scripts/run.sh" "${given[@]}"
tree=$(keeper_windows_tree)
"$root/scripts/build.sh" --run "$tree" >/dev/null
exe=$root/build/$tree/app/Keeper.exe

if [ -z "$d_drive" ]; then
  d_drive=$root/build/demo-d
  mkdir -p "$d_drive/Hi"
  cp "$root/build/$tree/tests/zantrel1_stand_in.exe" "$d_drive/Hi/Zantrel1.exe"
  echo window >"$d_drive/Hi/mode.txt"
  : >"$d_drive/Hi/launches.log"
  : >"$d_drive/Hi/crashes.log"
fi

# Each background job runs in a process group of its own, so that ending the group ends
# everything the job started (tail, xdotool, sleep), and waiting for it quietly keeps
# bash from reporting it as "Terminated".
background=()
start_background() {
  set -m
  "$@" &
  background+=($!)
  set +m
}
finish() {
  local pid
  for pid in "${background[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  for pid in "${background[@]}"; do wait "$pid" 2>/dev/null || true; done
  keeper_display_stop
}
trap finish EXIT
trap 'exit 130' INT TERM

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "run: on display $DISPLAY"
else
  unset DISPLAY
  keeper_display_start
  echo "run: no display; on the virtual display $DISPLAY"
fi

# The value of the field NAME of a launch record (tests/testbed/launch_record.h): named
# fields, a tab between them.
launch_field() {  # NAME RECORD
  local field fields
  IFS=$'\t' read -ra fields <<<"$2"
  for field in "${fields[@]}"; do
    if [ "${field%%=*}" = "$1" ]; then printf '%s' "${field#*=}"; return; fi
  done
}

# Reports each start of the demo target as the stand-in records it, and each crash; each
# report ends with this script, even where it is killed.
report_launches() {
  tail -n 0 -F --pid=$$ "$d_drive/Hi/launches.log" 2>/dev/null | while IFS= read -r record; do
    echo "run: $(date +%T) Zantrel1 started (process $(launch_field process "$record")," \
      "arguments \"$(launch_field arguments "$record")\", in $(launch_field directory "$record"))"
  done
}
report_crashes() {
  tail -n 0 -F --pid=$$ "$d_drive/Hi/crashes.log" 2>/dev/null | while IFS=$'\t' read -r pid code address; do
    echo "run: $(date +%T) Zantrel1 crashed (process $pid, exception 0x$code at 0x$address)"
  done
}
if [ -f "$d_drive/Hi/launches.log" ]; then
  start_background report_launches
  start_background report_crashes
fi

# Takes a screenshot once Keeper's window shows.
take_screenshot() {
  local _
  for _ in $(seq 120); do
    if xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1; then
      sleep 1
      import -window root "$root/build/keeper.png" 2>/dev/null &&
        echo "run: screenshot saved to build/keeper.png"
      return
    fi
    sleep 0.5
  done
}
start_background take_screenshot

# A first run makes the Wine prefix before the clock of --seconds starts.
prefix=$root/build/$tree/run-prefix
(keeper_wine_prefix "$prefix")

echo "run: starting $tree/app/Keeper.exe; close its window to end"
args=(--prefix "$prefix" --d-drive "$d_drive" "$exe")
if [ -n "$seconds" ]; then
  status=0
  timeout "$seconds" "$root/scripts/wine-run" "${args[@]}" || status=$?
  # timeout's own status says the time was up; anything else is Keeper's or Wine's.
  if [ "$status" -ne 124 ]; then exit "$status"; fi
  echo "run: $seconds seconds are up"
else
  "$root/scripts/wine-run" "${args[@]}"
fi
