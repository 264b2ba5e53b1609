#!/usr/bin/env bash
# scripts/lint.sh: clang-format, clang-tidy and cppcheck over Keeper's own code; exits
# non-zero on any finding. Needs the compile databases of build/host and of a Windows
# tree (scripts/build.sh makes them); KEEPER_LINT_TREE names the Windows tree (win64).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
win_tree=build/${KEEPER_LINT_TREE:-win64}
host_tree=build/host
for db in "$win_tree" "$host_tree"; do
  [ -f "$db/compile_commands.json" ] || { echo "lint: no $db/compile_commands.json; run scripts/build.sh" >&2; exit 2; }
done

mapfile -t sources < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' | grep -v '^build/')
status=0

echo "lint: clang-format"
clang-format --dry-run --Werror "${sources[@]}" || status=1

# The Windows compile database names the mingw compiler; clang-tidy takes the target from
# its name but needs libstdc++'s headers spelled out.
triple=x86_64-w64-mingw32
[ "$win_tree" = build/win32 ] && triple=i686-w64-mingw32
gcc_dir=$(dirname "$("$triple-g++-posix" -print-libgcc-file-name)")
win_args=(--extra-arg=-nostdinc++ --extra-arg=-Wno-unknown-warning-option
          "--extra-arg=-isystem$gcc_dir/include/c++"
          "--extra-arg=-isystem$gcc_dir/include/c++/$triple"
          "--extra-arg=-isystem$gcc_dir/include/c++/backward")

# Keeper.exe is linked from copies of its libraries compiled for link-time optimisation:
# the same sources again, with flags clang does not take. Each source is linted once, as
# compiled for the tests, and the link-time flags are left out.
win_db=$(mktemp -d)
trap 'rm -rf "$win_db"' EXIT
python3 - "$win_tree/compile_commands.json" "$win_db/compile_commands.json" <<'PY'
import json
import re
import sys

with open(sys.argv[1], encoding="utf-8") as source:
    entries = json.load(source)
kept = []
for entry in entries:
    if "_optimized.dir/" in entry.get("output", ""):
        continue
    entry["command"] = re.sub(r" -f(no-fat-lto-objects|lto(=\S*)?)(?=\s)", "", entry["command"])
    kept.append(entry)
with open(sys.argv[2], "w", encoding="utf-8") as target:
    json.dump(kept, target, indent=1)
PY

in_db() { grep -q "\"file\": \"$root/$2\"" "$1/compile_commands.json"; }

echo "lint: clang-tidy"
for file in "${sources[@]}"; do
  [[ $file == *.cpp ]] || continue
  if in_db "$win_db" "$file"; then
    clang-tidy --quiet -p "$win_db" "${win_args[@]}" "$file" 2>/dev/null || status=1
  elif in_db "$host_tree" "$file"; then
    clang-tidy --quiet -p "$host_tree" "$file" 2>/dev/null || status=1
  fi
done

echo "lint: cppcheck"
cppcheck --quiet --std=c++20 --language=c++ --library=windows --library=googletest --platform=win64 \
  --enable=warning,performance,portability --inline-suppr --error-exitcode=1 \
  --suppress=missingIncludeSystem -I "$root" "${sources[@]}" || status=1

[ $status -eq 0 ] && echo "lint: clean"
exit $status
