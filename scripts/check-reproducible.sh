#!/usr/bin/env bash
# scripts/check-reproducible.sh [TREE]
#
# Builds Keeper.exe a second time from a copy of these sources in another folder, and
# checks that Keeper.exe and Keeper.exe.debug are byte for byte those of build/TREE
# (win32 when not named), which must be built already. The copy holds the files git
# knows and those it would add, as they are in the work tree; it is removed afterwards.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree=${1:-win32}
built=$root/build/$tree/app

for file in Keeper.exe Keeper.exe.debug; do
  [ -f "$built/$file" ] || { echo "reproducible: $built/$file is not built" >&2; exit 2; }
done

elsewhere=$(mktemp -d "${TMPDIR:-/tmp}/keeper-again.XXXXXX")
trap 'rm -rf "$elsewhere"' EXIT
copy=$elsewhere/sources-elsewhere
mkdir -p "$copy"
# Files deleted in the work tree but still known to git are left out.
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do if [ -f "$file" ]; then printf '%s\0' "$file"; fi; done |
  tar --null -T - -cf -) | tar -xf - -C "$copy"

(cd "$copy" && cmake --preset "$tree" >/dev/null &&
  cmake --build --preset "$tree" -j "${KEEPER_JOBS:-$(nproc)}" --target Keeper >/dev/null)

differs=0
for file in Keeper.exe Keeper.exe.debug; do
  if cmp -s "$built/$file" "$copy/build/$tree/app/$file"; then
    echo "reproducible: $file is the same bytes: $(sha256sum <"$built/$file" | cut -d' ' -f1)"
  else
    echo "reproducible: $file differs between $root and $copy:" >&2
    cmp -l "$built/$file" "$copy/build/$tree/app/$file" | head -n 20 >&2 || true
    differs=1
  fi
done
exit $differs
