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
win_args=(-extra-arg=-nostdinc++ -extra-arg=-Wno-unknown-warning-option
          -extra-arg=-Wno-ignored-optimization-argument
          "-extra-arg=-isystem$gcc_dir/include/c++"
          "-extra-arg=-isystem$gcc_dir/include/c++/$triple"
          "-extra-arg=-isystem$gcc_dir/include/c++/backward")

# Each source is checked once: with the Windows tree's compile commands where it has them,
# else with the host tree's. run-clang-tidy takes the files as patterns of full paths.
# The test suites' own files, those in a tests/ folder other than the test bed and the
# stand-in target, go without the static analyser (clang-analyzer-*): its walk of every
# path takes nine tenths of clang-tidy's time on such a file, most of it through the test
# framework's assertion macros. The shipped code, the test bed and the stand-in keep it.
in_db() { grep -q "\"file\": \"$root/$2\"" "$1/compile_commands.json"; }
pattern() { local path=$root/$1; echo "^${path//./\\.}\$"; }
is_suite() {
  [[ $1 == tests/* || $1 == */tests/* ]] &&
    [[ $1 != tests/testbed/* && $1 != tests/stand_in/zantrel1_stand_in.cpp ]]
}
win_files=() host_files=() win_suites=() host_suites=()
for file in "${sources[@]}"; do
  [[ $file == *.cpp ]] || continue
  if in_db "$win_tree" "$file"; then tree=win; elif in_db "$host_tree" "$file"; then tree=host; else continue; fi
  if is_suite "$file"; then kind=suites; else kind=files; fi
  declare -n list=${tree}_$kind
  list+=("$(pattern "$file")")
  unset -n list
done

# clang-tidy 22 where scripts/setup.sh could install it: it does not walk the system
# headers' code, which is most of each file's time under 14.
version=22
command -v clang-tidy-22 >/dev/null || version=14
echo "lint: clang-tidy-$version"
jobs=${KEEPER_JOBS:-$(nproc)}
# One clang-tidy a core; each file's findings printed whole, without the progress lines.
# Without file patterns run-clang-tidy would take every file of the database.
tidy() {  # TREE [ARGS...] PATTERNS...
  local tree=$1
  shift
  [[ ${*: -1} == ^* ]] || return 0
  "run-clang-tidy-$version" -clang-tidy-binary "$(command -v "clang-tidy-$version")" -quiet \
    -j "$jobs" -p "$tree" "$@" 2>/dev/null | grep -Ev '^(\[ *[0-9]+/[0-9]+\]|Running clang-tidy )'
  return "${PIPESTATUS[0]}"
}
no_analyser='-checks=-clang-analyzer-*'
tidy "$win_tree" "${win_args[@]}" "${win_files[@]}" || status=1
tidy "$win_tree" "${win_args[@]}" "$no_analyser" "${win_suites[@]}" || status=1
tidy "$host_tree" "${host_files[@]}" || status=1
tidy "$host_tree" "$no_analyser" "${host_suites[@]}" || status=1

echo "lint: cppcheck"
cppcheck --quiet -j "$jobs" --std=c++20 --language=c++ --library=windows --library=googletest --platform=win64 \
  --enable=warning,performance,portability --inline-suppr --error-exitcode=1 \
  --suppress=missingIncludeSystem -I "$root" "${sources[@]}" || status=1

[ $status -eq 0 ] && echo "lint: clean"
exit $status
