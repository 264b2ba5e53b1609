#!/usr/bin/env bash
# The README's first command as a user runs it: scripts/run.sh --seconds N with no display
# of the user's, Button1 pressed with the mouse, its box closed with Enter. The terminal
# must report the start of the demo target with its argument and folder, the target's
# window must show, nothing may crash, and the run ends by itself once the time is up.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=scripts/tests/within.sh
source "$root/scripts/tests/within.sh"
seconds=40
# Making the run's Wine prefix and building come before the clock of --seconds starts.
patience=600

log=$(mktemp "${TMPDIR:-/tmp}/keeper-run-test.XXXXXX")
run_pid=
finish() {
  if [ -n "$run_pid" ]; then kill "$run_pid" 2>/dev/null; wait "$run_pid" 2>/dev/null; fi
  rm -f "$log"
}
trap finish EXIT

fail() {
  echo "FAIL: $*"
  echo "--- scripts/run.sh said:"
  cat "$log"
  exit 1
}


(unset DISPLAY; exec "$root/scripts/run.sh" --seconds "$seconds") >"$log" 2>&1 &
run_pid=$!

display_named() { grep -qo 'on the virtual display :[0-9]*' "$log"; }
within "$patience" display_named || fail "run.sh named no virtual display"
DISPLAY=$(grep -o 'on the virtual display :[0-9]*' "$log" | head -n 1 | grep -o ':[0-9]*')
export DISPLAY

form=
find_form() { form=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1); [ -n "$form" ]; }
within "$patience" find_form || fail "Keeper's window Form1 never showed"

# Button1's centre: the form's client area lies inside the frame and the caption that Wine
# draws itself, and the button lies in it where the form's source places it.
read -r left top width height < <(awk '
  /object Button1:/ { inside = 1 }
  inside && $2 == "=" { side[$1] = $3 }
  inside && $1 == "end" { print side["Left"], side["Top"], side["Width"], side["Height"]; exit }
' "$root/app/Unit1.dfm")
eval "$(xdotool getwindowgeometry --shell "$form")"
xdotool mousemove $((X + 4 + left + width / 2)) $((Y + 30 + top + height / 2)) click 1

box_shows() { xdotool search --onlyvisible --name '^Keeper$' >/dev/null 2>&1; }
within 60 box_shows || fail "Button1 showed no box"
xdotool key Return

started='^run: [0-9]{2}:[0-9]{2}:[0-9]{2} Zantrel1 started \(process [0-9]+, arguments "exe", in D:\\Hi\\?\)$'
reported() { grep -Eq "$started" "$log"; }
within 60 reported || fail "no line for the target's start matching $started"

target_shows() { xdotool search --onlyvisible --name '^D:.Hi.Zantrel1\.exe$' >/dev/null 2>&1; }
within 60 target_shows || fail "the target's window never showed"

status=0
wait "$run_pid" || status=$?
run_pid=
[ "$status" -eq 0 ] || fail "run.sh ended with status $status"
grep -q "^run: $seconds seconds are up$" "$log" || fail "run.sh did not end when the time was up"
if grep -Eqi 'crash|unhandled|page fault|starting debugger' "$log"; then
  fail "something crashed"
fi
echo "ok: $(grep -E "$started" "$log" | head -n 1)"
