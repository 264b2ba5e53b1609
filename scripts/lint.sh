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
# its name but needs libstdc++'s headers spelled out, and passes over GCC's own
# link-time flags (-ffat-lto-objects).
triple=x86_64-w64-mingw32
[ "$win_tree" = build/win32 ] && triple=i686-w64-mingw32
gcc_dir=$(dirname "$("$triple-g++-posix" -print-libgcc-file-name)")
win_args=(--extra-arg=-nostdinc++ --extra-arg=-Wno-unknown-warning-option
          --extra-arg=-Wno-ignored-optimization-argument
          "--extra-arg=-isystem$gcc_dir/include/c++"
          "--extra-arg=-isystem$gcc_dir/include/c++/$triple"
          "--extra-arg=-isystem$gcc_dir/include/c++/backward")

in_db() { grep -q "\"file\": \"$root/$2\"" "$1/compile_commands.json"; }

# clang-tidy 22 where scripts/setup.sh could install it: it does not walk the system
# headers' code, which is most of each file's time under 14.
tidy_tool=$(command -v clang-tidy-22 || command -v clang-tidy)

# clang-tidy checks one file at a time: one job a core, each file's findings printed
# whole, in the order of the files.
echo "lint: $(basename "$tidy_tool")"
findings=$(mktemp -d)
trap 'rm -rf "$findings"' EXIT
tidy() {  # INDEX FILE
  local args=(--quiet)
  if in_db "$win_tree" "$2"; then
    args+=(-p "$win_tree" "${win_args[@]}")
  elif in_db "$host_tree" "$2"; then
    args+=(-p "$host_tree")
  else
    return 0
  fi
  "$tidy_tool" "${args[@]}" "$2" >"$findings/$1.out" 2>/dev/null || : >"$findings/$1.failed"
}
jobs=${KEEPER_JOBS:-$(nproc)}
index=0
for file in "${sources[@]}"; do
  [[ $file == *.cpp ]] || continue
  index=$((index + 1))
  tidy "$index" "$file" &
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
done
wait
for ((i = 1; i <= index; i++)); do
  [ -f "$findings/$i.out" ] && cat "$findings/$i.out"
  [ -f "$findings/$i.failed" ] && status=1
done

echo "lint: cppcheck"
cppcheck --quiet -j "$jobs" --std=c++20 --language=c++ --library=windows --library=googletest --platform=win64 \
  --enable=warning,performance,portability --inline-suppr --error-exitcode=1 \
  --suppress=missingIncludeSystem -I "$root" "${sources[@]}" || status=1

[ $status -eq 0 ] && echo "lint: clean"
exit $status
