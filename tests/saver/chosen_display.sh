#!/usr/bin/env bash
# The show draws on the display and screen that Qt opened, which -display
# chooses over $DISPLAY: on a server of two screens, with DISPLAY naming
# screen 0, --root -display :N.1 fills screen 1's root window and leaves
# screen 0's alone; the error lines name the display asked for, a window
# that screen 1 does not have and a display nobody serves.
# Usage: chosen_display.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: chosen_display.sh path/to/dedurovaz}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/xvfb.sh"
need_tools "xvfb, imagemagick" Xvfb import convert
source "$here/pixels.sh"
xvfb_session
start_xvfb -screen 1 800x600x24
display=${DISPLAY%.*}
export DISPLAY=$display.0

start_program "$program" --root -display "$display.1"
on_screen_one() {
  import -display "$display.1" -window root "$work/one.png" 2>/dev/null &&
    [ "$(pixels_of_colour "$work/one.png" "64,0,64")" -gt 240000 ]
}
wait_for 100 on_screen_one || fail "screen 1's root window shows no show in 10 s: $(cat "$work/program.log")"
import -display "$display.0" -window root "$work/zero.png" 2>/dev/null || fail "could not read screen 0"
zero=$(pixels_of_colour "$work/zero.png" "64,0,64")
echo "--root -display $display.1: surface pixels on screen 1 $(pixels_of_colour "$work/one.png" "64,0,64") of 480000, on screen 0 $zero"
[ "$zero" -eq 0 ] || fail "the show drew $zero pixels on screen 0"
kill -TERM "$program_pid"
await_program 1 || fail "SIGTERM did not end the show with status 0: $program_status"

cases=(
  "--window-id 0x7ffff0 -display $display.1|there is no X11 window 0x7ffff0 on the display $display.1"
  "--root -display :999|cannot open the display :999;"
)
for case in "${cases[@]}"; do
  IFS='|' read -r arguments expect <<<"$case"
  # shellcheck disable=SC2086
  "$program" $arguments >"$work/out.log" 2>"$work/err.log"
  status=$?
  echo "$arguments: status $status: $(cat "$work/err.log")"
  [ "$status" -eq 1 ] || fail "$arguments: status $status, not 1"
  grep -q -F "$expect" "$work/err.log" || fail "$arguments: the error line does not say \"$expect\""
done
echo "PASS"
