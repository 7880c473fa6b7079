#!/usr/bin/env bash
# The full-screen show on X11 with several monitors (RandR monitors on one
# Xvfb screen, no window manager): a window on each, each covered with
# figures of its own; a monitor that comes gets a show of its own, one that
# goes takes its show with it while the others go on; pointer motion of a
# few pixels ends the show with status 0, the pointer's first sight and a
# tremble do not.
# Usage: full_screen_monitors.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: full_screen_monitors.sh path/to/dedurovaz}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/host_user.sh"
in_own_bus "$0" "$program"
source "$here/../../scripts/xvfb.sh"
need_tools "xvfb x11-xserver-utils imagemagick xdotool" Xvfb xrandr import convert compare xdotool
source "$here/pixels.sh"
xvfb_session
start_xvfb -screen 0 2560x800x24
# The screen's output takes the left half.
xrandr --setmonitor left 1280/340x800/210+0+0 screen >/dev/null || fail "could not make the left monitor"
add_right() { xrandr --setmonitor right 1280/340x800/210+1280+0 none >/dev/null || fail "could not add the right monitor"; }

# Sets left and right to the surface pixels on each half.
halves() {
  import -window root "$work/s.png" 2>/dev/null || return 1
  convert "$work/s.png" -crop 1280x800+0+0 +repage "$work/left.png" &&
    convert "$work/s.png" -crop 1280x800+1280+0 +repage "$work/right.png" || return 1
  left=$(pixels_of_colour "$work/left.png" "64,0,64")
  right=$(pixels_of_colour "$work/right.png" "64,0,64")
}
both_covered() { halves && [ "$left" -gt 900000 ] && [ "$right" -gt 900000 ]; }
left_only() { halves && [ "$left" -gt 900000 ] && [ "$right" -lt 1000 ]; }
still_up() { # label
  sleep 1
  kill -0 "$program_pid" 2>/dev/null || { await_program 0; fail "$1 ended the show (status $program_status)"; }
}

echo "=== two monitors ==="
add_right
xdotool mousemove 400 300
start_program "$program" --fullscreen
wait_for 100 both_covered || fail "the show does not cover both monitors (left ${left:-0}, right ${right:-0} pixels): $(cat "$work/program.log")"
read -r differing union < <(figure_pixels_differing "$work/left.png" "$work/right.png" "64,0,64")
echo "both covered; the two monitors: $differing of $union figure pixels differ"
[ $((differing * 2)) -gt "$union" ] || fail "the two monitors show the same picture"
# The pointer's first sight over the window, then a tremble.
xdotool mousemove 401 300 sleep 0.2 mousemove 398 302 sleep 0.2 mousemove 400 300
still_up "the pointer's first sight or a tremble"
xdotool mousemove 412 300
await_program 3 || fail "motion of 12 pixels did not end the show with status 0: $program_status"
echo "motion of 12 pixels ended it with status 0"

echo "=== a monitor goes, and comes ==="
start_program "$program" --fullscreen
wait_for 100 both_covered || fail "the show does not cover both monitors: $(cat "$work/program.log")"
xrandr --delmonitor right >/dev/null || fail "could not take the right monitor away"
wait_for 100 left_only || fail "the right monitor's show stayed after the monitor went (left $left, right $right)"
halves && cp "$work/left.png" "$work/left-a.png"
sleep 0.3
halves || fail "could not read the screen"
moving=$(changed_pixels "$work/left-a.png" "$work/left.png")
echo "the right monitor gone: its show went, the left one goes on ($moving pixels changed in 0.3 s)"
[ "${moving:-0}" -gt 500 ] || fail "the left monitor's show stopped when the right monitor went"
add_right
wait_for 100 both_covered || fail "the monitor that came got no show (right ${right:-0} pixels)"
echo "the right monitor back: it has a show again"
kill -TERM "$program_pid"
await_program 2 || fail "SIGTERM did not end the show with status 0: $program_status"
echo "PASS"
