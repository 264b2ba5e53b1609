#!/usr/bin/env bash
# scripts/bench.sh [keeper_bench options]
#
# Builds the Windows trees (scripts/build.sh win32 win64) and their benchmark programs,
# which a plain build leaves out, and prints Keeper's figures, each next to a bare Win32
# baseline measured in the same run, with the ratio of the two: start-up, watchdog
# capacity, memory and CPU cost, relaunch latency, and the size of Keeper.exe. Figures only: nothing here passes or fails, and the tests never run it.
#
# The programs run under Wine in the test bed (scripts/wine-run), from the 32-bit tree:
# natively, or under emulation (qemu-user) where the kernel refuses 32-bit code, and then
# labelled so, since emulation slows every 32-bit program; from the 64-bit tree only
# where neither works. Options
# go to keeper_bench (bench/keeper_bench.cpp), e.g. --only cost, --cycles 10.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
"$root/scripts/setup.sh"
keeper_enter_32bit_code bash "$root/scripts/bench.sh" "$@"

# The build's own output goes to a log; only a failure shows its end.
mkdir -p "$root/build"
build_log=$root/build/bench-build.log
build_benchmarks() {
  local bench_tree
  "$root/scripts/build.sh" win32 win64 &&
    for bench_tree in win32 win64; do
      cmake --build "$root/build/$bench_tree" -j "${KEEPER_JOBS:-$(nproc)}" --target keeper_bench ||
        return
    done
}
if ! build_benchmarks >"$build_log" 2>&1; then
  tail -n 30 "$build_log" >&2
  echo "bench: the build failed; its whole output is in $build_log" >&2
  exit 1
fi

tree=$(keeper_windows_tree)
build=$root/build/$tree

if [ -z "${DISPLAY:-}" ]; then
  keeper_display_start
  trap keeper_display_stop EXIT
fi

echo "Keeper benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(keeper_build_label "$tree")"
echo
"$root/scripts/wine-run" --copy-of "$build/wineprefix" \
  --stand-in "$build/tests/zantrel1_stand_in.exe" "$build/bench/keeper_bench.exe" "$@"

# Sizes, when no option narrowed the run to one group of figures: the shipped Keeper.exe
# (built stripped, its debug information in a file beside it) against the bare C++ window
# program of the same tree, built with the same compiler and static run time and without
# resources (bare_form_plain), stripped here the same way, as a ratio; then what takes
# the room in Keeper.exe, summed per object from its linker map.
[ $# -eq 0 ] || exit 0
stripped_bytes() {
  local copy
  copy=$(mktemp)
  "$2-strip" -o "$copy" "$1"
  stat -c %s "$copy"
  rm -f "$copy"
}
kib() { echo $((($1 + 1023) / 1024)); }
# A / B to two decimals, rounded: "1.71x".
ratio() {
  local hundredths=$(((200 * $1 + $2) / (2 * $2)))
  printf '%d.%02dx\n' $((hundredths / 100)) $((hundredths % 100))
}
for size_tree in win32 win64; do
  bits=${size_tree#win}
  triple=$([ "$bits" = 32 ] && echo i686-w64-mingw32 || echo x86_64-w64-mingw32)
  keeper=$root/build/$size_tree/app/Keeper.exe
  bare=$root/build/$size_tree/bench/bare_form_plain.exe
  figure="size of Keeper.exe, $bits-bit, stripped, against the bare C++ window program"
  bare_stripped=$(stripped_bytes "$bare" "$triple")
  if [ -f "$keeper" ]; then
    stripped=$(stripped_bytes "$keeper" "$triple")
    echo "| $figure | $(kib "$stripped") KiB | $(kib "$bare_stripped") KiB" \
      "| $(ratio "$stripped" "$bare_stripped") | at most 1.25x |"
  else
    echo "| $figure | not built | $(kib "$bare_stripped") KiB | n/a | at most 1.25x |"
  fi
done
echo
echo "The ten largest contributors to the 32-bit Keeper.exe (linker map, stripped sections):"
echo
python3 "$root/scripts/size-contributors.py" "$root/build/win32/app/Keeper.exe.map" 10
