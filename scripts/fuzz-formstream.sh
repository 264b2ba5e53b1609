#!/usr/bin/env bash
# Usage: scripts/fuzz-formstream.sh SECONDS [BUILD_DIR]
#
# Fuzzes the form-stream reader (libFuzzer, with ASan and UBSan) for SECONDS
# seconds. BUILD_DIR is a clang host tree, by default build/host-formstream;
# it is configured if need be and the fuzz target and its seeds are built.
# New inputs collect in BUILD_DIR/classlib/formstream/fuzz/corpus; findings
# land in the current directory as crash-* / leak-* / timeout-* files.
set -euo pipefail

if [ $# -lt 1 ] || [ "$1" = "--help" ] || [ "$1" = "-h" ]; then
  sed -n '2,9s/^# \{0,1\}//p' "$0"
  [ $# -ge 1 ] && exit 0 || exit 2
fi
seconds=$1
case $seconds in
  '' | *[!0-9]*) echo "fuzz-formstream: SECONDS must be a whole number" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/host-formstream}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
fi
ninja -C "$build" -j2 keeper_formstream_fuzz

fuzz_dir=$build/classlib/formstream/fuzz
mkdir -p "$fuzz_dir/corpus"
exec "$fuzz_dir/keeper_formstream_fuzz" -max_total_time="$seconds" -timeout=10 \
  "$fuzz_dir/corpus" "$fuzz_dir/seeds"
