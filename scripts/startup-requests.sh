#!/usr/bin/env bash
# scripts/startup-requests.sh [--starts N] [--also-keeper PATH]...
#
# Counts what each start of Keeper.exe and of the bare programs, with Keeper's manifest and
# without one, asks of the Wine server, phase by phase (scripts/startup-requests.py): counts
# that a busy machine does not change, beside the times that scripts/bench.sh prints. The
# benchmark program starts them (keeper_bench --only start-up, N starts of each, 3 unless
# given) in a Wine prefix of their own, build/<tree>/wineprefix-requests, whose server logs
# every request. Other builds of Keeper.exe named with --also-keeper (Windows paths, as
# keeper_bench takes them) are counted too. Build the benchmarks first (scripts/bench.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
# shellcheck source=scripts/usage.sh
source "$root/scripts/usage.sh"

# The options as given, for the run under emulation; parsing takes them off.
given=("$@")
starts=3 also=()
while [ $# -gt 0 ]; do
  case $1 in
    --starts) starts=$2; shift 2 ;;
    --also-keeper) also+=("$2"); shift 2 ;;
    *) keeper_usage "$0" >&2; exit 2 ;;
  esac
done

keeper_run_32bit_code bash "$root/scripts/startup-requests.sh" "${given[@]}"
tree=$(keeper_windows_tree)
build=$root/build/$tree
bench=$build/bench/keeper_bench.exe
[ -f "$bench" ] || { echo "startup-requests: no $bench; scripts/bench.sh builds it" >&2; exit 2; }

# A Windows path of a file here, as the programs under Wine see it through drive Z:.
windows_path() { local path=$1; echo "Z:${path//\//\\}"; }

prefix=$build/wineprefix-requests
keeper_wine_prefix "$prefix"
trace=$(mktemp "${TMPDIR:-/tmp}/keeper-requests.XXXXXX")
trap 'rm -f "$trace"' EXIT
/usr/lib/wine/wineserver -f -p -d1 2>"$trace" &
server=$!
also_options=()
for other in "${also[@]}"; do also_options+=(--also-keeper "$other"); done
# wine-run ends the server with the run.
"$root/scripts/wine-run" --prefix "$prefix" --stand-in "$build/tests/zantrel1_stand_in.exe" \
  "$bench" --only start-up --starts "$starts" "${also_options[@]}" >/dev/null
wait "$server" || true

echo "Wine server requests of each start's main thread, median of $starts starts, $(keeper_build_label "$tree")"
echo
python3 "$root/scripts/startup-requests.py" "$trace" \
  "$(windows_path "$build/app/Keeper.exe")" "${also[@]}" \
  "$(windows_path "$build/bench/bare_form.exe")" "$(windows_path "$build/bench/bare_form_plain.exe")"
