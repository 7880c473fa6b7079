#!/usr/bin/env bash
# The full-screen show and the window with no monitor on: Xvfb with its one
# output turned off, where Qt stands a screen of no size in for the
# monitors. The show maps no window and sleeps, under a tenth of a core,
# until the output is on again; then it covers the screen with moving
# figures and a key ends it with status 0; SIGTERM ends the waiting show
# within a second with status 0. The window, started while no
# monitor is on, takes the whole screen once the output is on again.
# Usage: no_monitor.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: no_monitor.sh path/to/dedurovaz}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/host_user.sh"
in_own_bus "$0" "$program"
source "$here/../../scripts/xvfb.sh"
need_tools "xvfb x11-xserver-utils imagemagick xdotool x11-utils python3" Xvfb xrandr import convert compare xdotool \
  xwininfo python3
source "$here/pixels.sh"
xvfb_session
start_xvfb

output_off() {
  # The server cannot make its screen smaller and says so; the output goes
  # off all the same.
  xrandr --output screen --off 2>/dev/null
  [ "$(xrandr --listmonitors | head -n1)" = "Monitors: 0" ] || fail "the output is still on: $(xrandr --listmonitors)"
}
output_on() { xrandr --output screen --auto || fail "could not turn the output on"; }
# The processor time a process has used, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
viewable() { xwininfo -root -children | awk '/^ +0x/ {print $1}' | while read -r id; do
  xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
done; }

echo "=== the full-screen show ==="
output_off
QT_LOGGING_RULES="dedurovaz.presentation=true" start_program "$program" --fullscreen
waiting() { grep -q "no monitor is on; waiting" "$work/program.log"; }
wait_for 100 waiting || fail "the show does not say that it waits for a monitor: $(cat "$work/program.log")"
before=$(ticks "$program_pid")
sleep 2
used=$(($(ticks "$program_pid") - before))
hertz=$(getconf CLK_TCK)
echo "waiting for a monitor: $used ticks of $hertz a second in 2 s"
[ "$used" -le $((hertz / 5)) ] || fail "the show used $used ticks in 2 s while waiting for a monitor"
[ -z "$(viewable)" ] || fail "the show maps a window while no monitor is on"
kill -TERM "$program_pid"
await_program 1 || fail "SIGTERM did not end the waiting show with status 0 within a second: $program_status"
echo "SIGTERM ended the waiting show with status 0 in $program_waited_ms ms"

start_program "$program" --fullscreen
sleep 0.5
output_on
shows_failed() { fail "once the output is on, $*: $(cat "$work/program.log")"; }
root_shows_moving_figures 900000 shows_failed
window=$(viewable | head -n1)
xdotool windowfocus "$window" key space
await_program 3 || fail "a key did not end the show with status 0: $program_status"
echo "a key ended it with status 0"

echo "=== the window ==="
output_off
start_program "$program"
sleep 1
output_on
whole_screen() {
  window=$(xdotool search --onlyvisible --name '^Dedurovaz$' 2>/dev/null | head -n1) && [ -n "$window" ] &&
    xwininfo -id "$window" | grep -q 'Width: 1280' && xwininfo -id "$window" | grep -q 'Height: 800'
}
wait_for 100 whole_screen ||
  fail "the window does not take the screen once the output is on: $(xwininfo -id "${window:-0}" 2>&1 | grep -E 'Width|Height|Map State')"
echo "the output on: the window takes the whole screen, 1280x800"
python3 "$here/../smoke/window_request.py" close "$window"
await_program 5 || fail "the window did not end with status 0 when closed: $program_status"
echo "PASS"
