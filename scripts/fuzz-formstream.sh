#!/usr/bin/env bash
# scripts/fuzz-formstream.sh SECONDS
#
# Fuzzes the form-stream reader (libFuzzer, with ASan and UBSan) for SECONDS seconds,
# in the host tree (build/host, configured and built as far as the fuzzer needs).
# New inputs collect in build/host/classlib/formstream/fuzz/corpus; findings land in the
# current folder as crash-* / leak-* / timeout-* files.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/usage.sh
source "$root/scripts/usage.sh"

if [ $# -ne 1 ] || [ "$1" = "--help" ] || [ "$1" = "-h" ]; then
  if [ $# -eq 1 ]; then keeper_usage "$0"; exit 0; fi
  keeper_usage "$0" >&2
  exit 2
fi
seconds=$1
case $seconds in
  '' | *[!0-9]*) echo "fuzz-formstream: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac

"$root/scripts/setup.sh"
build=$root/build/host
(
  cd "$root"
  [ -f "$build/build.ninja" ] || cmake --preset host >/dev/null
  cmake --build --preset host -j "${KEEPER_JOBS:-2}" --target keeper_formstream_fuzz
)

fuzz_dir=$build/classlib/formstream/fuzz
mkdir -p "$fuzz_dir/corpus"
exec "$fuzz_dir/keeper_formstream_fuzz" -max_total_time="$seconds" -timeout=10 \
  "$fuzz_dir/corpus" "$fuzz_dir/seeds"
