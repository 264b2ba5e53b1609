#!/usr/bin/env bash
# The test command's lanes, run as scripts/test.sh itself in a folder of stand-ins: its
# sibling scripts, cmake, ctest and renice are scripts of the test's that say what they
# were asked to do. The Windows suites build the shipped tree at their start, as
# scripts.run and scripts.soak do.
#  - No two builds of one tree run at once.
#  - A renice that fails is a failed step, and the lane's steps run all the same.
#  - A lane that stops before its last step is a failed step.
# In each case the command's status and its summary's count of failures agree.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/keeper-lanes-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

root=$work/root bin=$work/bin
mkdir -p "$root/scripts" "$bin" "$root/build/win32/app" "$root/build/win64-formconv-in-tree/app"
cp "$here/../test.sh" "$root/scripts/"
echo form >"$root/build/win32/app/Unit1.dfm.bin"
echo form >"$root/build/win64-formconv-in-tree/app/Unit1.dfm.bin"
printf 'exit 0\n' >"$root/scripts/setup.sh"
printf 'exit 0\n' >"$root/scripts/lint.sh"
# With "stop" in KEEPER_TEST_LANE, the check ends the lane that runs it.
printf '[ "$KEEPER_TEST_LANE" != stop ] || kill -KILL "$PPID"\n' >"$root/scripts/check-reproducible.sh"
chmod +x "$root/scripts/"*.sh
# This machine runs 32-bit code, and the prefixes are folders.
cat >"$root/scripts/wine-env.sh" <<'EOF'
keeper_enter_32bit_code() { :; }
keeper_windows_tree() { echo win32; }
keeper_is_32bit_emulated() { false; }
keeper_emulation_chosen() { false; }
keeper_wine_prefix() { :; }
keeper_wine_prefix_copy() { mkdir -p "$1.copy/prefix" && echo "$1.copy/prefix"; }
keeper_wine_end_all() { :; }
keeper_wine_end_run() { rm -rf "$1"; }
EOF

# cmake builds a tree for a second, and says so in $KEEPER_TEST_LOG/overlaps when another
# build of the same tree is running.
cat >"$bin/cmake" <<'EOF'
#!/bin/bash
[ "$1" = --build ] || exit 0
tree=${3:?}
if ! mkdir "$KEEPER_TEST_LOG/building-$tree" 2>/dev/null; then
  echo "two builds of $tree at once: cmake $*" >>"$KEEPER_TEST_LOG/overlaps"
  sleep 1
  exit 0
fi
sleep 1
rmdir "$KEEPER_TEST_LOG/building-$tree"
EOF
# The Windows suites build their tree at their start, then run for two seconds.
cat >"$bin/ctest" <<'EOF'
#!/bin/bash
[ "$2" = win32 ] || exit 0
cmake --build --preset win32 --target Keeper zantrel1_stand_in
sleep 2
EOF
# renice fails with "fail" in KEEPER_TEST_LANE.
cat >"$bin/renice" <<'EOF'
#!/bin/bash
[ "$KEEPER_TEST_LANE" != fail ] && exit 0
echo "renice: failed to set priority for $4 (process ID): Permission denied" >&2
exit 1
EOF
chmod +x "$bin"/*

failed=0
# lane | status | a line the summary must hold | the count of failures it must give
cases=(
  "runs|0|^ +[0-9]+ s  ok      host suites$|0"
  "fail|1|FAILED  the steps that need no display at a lower priority: renice failed: renice: failed to set priority for [0-9]+ \(process ID\): Permission denied$|1"
  "fail|1|^ +[0-9]+ s  ok      lint$|1"
  "stop|1|FAILED  the steps that need no display: the lane stopped before its last step \(status 137\)$|1"
)
for case in "${cases[@]}"; do
  IFS='|' read -r lane want_status want_line want_failed <<<"$case"
  log=$work/log-$lane
  mkdir -p "$log"
  rm -f "$log/overlaps"
  status=0
  said=$(PATH=$bin:$PATH KEEPER_TEST_LOG=$log KEEPER_TEST_LANE=$lane KEEPER_32BIT_CODE=native \
           bash "$root/scripts/test.sh" 2>&1) || status=$?
  problems=()
  [ "$status" -eq "$want_status" ] || problems+=("ended with status $status, not $want_status")
  grep -Eq -- "$want_line" <<<"$said" || problems+=("no line matching '$want_line'")
  grep -Eq "^suites: [0-9]+ passed, $want_failed failed$" <<<"$said" ||
    problems+=("the summary does not count $want_failed failed")
  [ ! -s "$log/overlaps" ] || problems+=("$(cat "$log/overlaps")")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok   lane $lane: $(grep -E -- "$want_line" <<<"$said" | sed 's/^ *//')"
  else
    echo "FAIL lane $lane: $(printf '%s; ' "${problems[@]}")"
    sed 's/^/  | /' <<<"$said"
    failed=$((failed + 1))
  fi
done
exit $((failed > 0))
