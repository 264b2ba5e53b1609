#!/usr/bin/env bash
# scripts/run.sh [--d-drive DIR] [--seconds N]
#
# Builds Keeper if needed and runs it under Wine.
#  - Drive D: is a demo folder (build/demo-d) holding a stand-in Zantrel1 in D:\Hi\ that
#    shows a window titled "D:\Hi\Zantrel1.exe", or the folder DIR you name (it should
#    hold Hi\Zantrel1.exe).
#  - On your display when DISPLAY is set, otherwise on a virtual one.
#  - Says in the terminal when the target is started (for the demo stand-in, which
#    records its starts), and saves a screenshot of the screen to build/keeper.png once
#    Keeper's window shows.
#  - Runs until Keeper's window is closed, or for N seconds with --seconds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"

d_drive= seconds=
while [ $# -gt 0 ]; do
  case $1 in
    --d-drive) d_drive=$(cd "$2" && pwd); shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) sed -n '2,13p' "$0" >&2; exit 2 ;;
  esac
done

tree=win32
if ! keeper_can_run_32bit; then
  echo "run: this machine cannot execute 32-bit code; running the 64-bit build of Keeper"
  tree=win64
fi
"$root/scripts/build.sh" host "$tree" >/dev/null
exe=$root/build/$tree/app/Keeper.exe

if [ -z "$d_drive" ]; then
  d_drive=$root/build/demo-d
  mkdir -p "$d_drive/Hi"
  cp "$root/build/$tree/tests/zantrel1_stand_in.exe" "$d_drive/Hi/Zantrel1.exe"
  echo window >"$d_drive/Hi/mode.txt"
  : >"$d_drive/Hi/launches.log"
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "run: on display $DISPLAY"
else
  unset DISPLAY
  keeper_display_start
  echo "run: no display; on the virtual display $DISPLAY"
fi

watch_pid=
finish() {
  [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null
  keeper_display_stop
}
trap finish EXIT

# Report each start of the demo target as the stand-in records it.
if [ -f "$d_drive/Hi/launches.log" ]; then
  tail -n 0 -F "$d_drive/Hi/launches.log" 2>/dev/null | while IFS=$'\t' read -r _ pid args dir; do
    echo "run: $(date +%T) Zantrel1 started (process $pid, arguments \"$args\", in $dir)"
  done &
  watch_pid=$!
fi

# A screenshot once Keeper's window shows.
(
  for _ in $(seq 120); do
    if xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1; then
      sleep 1
      import -window root "$root/build/keeper.png" 2>/dev/null &&
        echo "run: screenshot saved to build/keeper.png"
      break
    fi
    sleep 0.5
  done
) &

echo "run: starting Keeper.exe; close its window to end"
args=(--prefix "$root/build/$tree/run-prefix" --d-drive "$d_drive" "$exe")
if [ -n "$seconds" ]; then
  timeout "$seconds" "$root/scripts/wine-run" "${args[@]}" || true
else
  "$root/scripts/wine-run" "${args[@]}"
fi
