#!/usr/bin/env bash
# scripts/soak.sh [MINUTES | --seconds N]
#
# Runs the shipped 32-bit Keeper.exe (under emulation where the kernel refuses 32-bit code;
# the 64-bit build only where that cannot run either) under Wine for MINUTES (10 unless given), or N seconds, with one watchdog,
# and ends the target at random every 1 to 3 s (tests/soak/soak_driver.cpp). Prints the
# kills, the starts, the kill-to-start latencies and Keeper's handles and committed memory
# at the start and at the end; exits non-zero when a kill is not answered by a start
# within a cycle, the probe and the shell's start, when the target is started again once
# its window shows, when the target crashes, or when handles or memory grow. The test
# command runs it for half a minute.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
# shellcheck source=scripts/usage.sh
source "$root/scripts/usage.sh"

seconds=600
case $# in
  0) ;;
  1) [[ $1 =~ ^[1-9][0-9]*$ ]] || { keeper_usage "$0" >&2; exit 2; }
     seconds=$(($1 * 60)) ;;
  2) [ "$1" = --seconds ] && [[ $2 =~ ^[1-9][0-9]*$ ]] || { keeper_usage "$0" >&2; exit 2; }
     seconds=$2 ;;
  *) keeper_usage "$0" >&2; exit 2 ;;
esac

"$root/scripts/setup.sh"
keeper_enter_32bit_code bash "$root/scripts/soak.sh" "$@"
tree=$(keeper_windows_tree)
"$root/scripts/build.sh" "$tree" >/dev/null
build=$root/build/$tree
# The driver starts Keeper through Windows, which sees this machine's files on drive Z:.
keeper="Z:$(tr / '\\' <<<"$build/app/Keeper.exe")"

echo "Keeper soak, $(date -u '+%Y-%m-%d %H:%M UTC'), $(keeper_build_label "$tree"), load average $(cut -d' ' -f1-3 /proc/loadavg)"
# Where 32-bit code runs under emulation, the target is the stand-in's 64-bit build where
# the tree has one: Keeper's own latency, not the emulated start of a stand-in, is judged.
stand_in_64=()
[ ! -f "$build/stand-in-64/tests/zantrel1_stand_in.exe" ] ||
  stand_in_64=(--stand-in-64 "$build/stand-in-64/tests/zantrel1_stand_in.exe")
"$root/scripts/wine-run" --copy-of "$build/wineprefix" --runner "$build/tests/suite_runner.exe" \
  --stand-in "$build/tests/zantrel1_stand_in.exe" "${stand_in_64[@]}" \
  "$build/tests/soak_driver.exe" "$keeper" "$seconds"
