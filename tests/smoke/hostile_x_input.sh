#!/usr/bin/env bash
# The real program under real X servers, given the input a hostile user
# gives it:
# - without a window manager, the keyboard works as soon as the panel
#   shows, with no click first: the first control of the focus order has
#   the focus (the arrows move the generation method), Alt+C starts a run
#   and Ctrl+Q ends the program; a resize far past the surface's bound goes
#   back within it;
# - under openbox, the same keys work; the Menu key in the first half of a
#   run opens no menu and freezes nothing: Ctrl+Q still ends the program at
#   once; the window cannot be made larger than the surface's bound, and
#   the program's memory stays bounded with it;
# - with no active monitor (an X server with the dummy video driver and its
#   output off) the window still shows, at a sane size, and goes onto the
#   monitor when one comes. Left out, with a note, where Xorg's dummy
#   driver is missing or Xorg cannot start (it needs root).
# Usage: hostile_x_input.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: hostile_x_input.sh path/to/dedurovaz}
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool import convert openbox xprop python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (packages xvfb, xdotool, imagemagick, openbox, x11-utils, python3)"
    exit 77
  fi
done

source "$here/../../scripts/xvfb.sh"
xvfb_session
start_xvfb

# The window's pixels in the start button's red: the panel is shown when
# there are some, and a run goes on when there are none.
red_pixels() { window_colour "255,128,128"; }
white_pixels() { window_colour "255,255,255"; }
panel_shown() { [ "$(red_pixels)" -gt 1000 ]; }
# The first control of the focus order, Automatic, has the focus when the
# panel shows: Right chooses Manual, whose table brings four white boxes,
# and Left goes back.
more_white() { [ "$(white_pixels)" -gt "$1" ]; }
less_white() { [ "$(white_pixels)" -lt "$1" ]; }
first_control_focused() {
  local before
  before=$(white_pixels)
  xdotool key Right
  wait_for 200 more_white $((before + 2000)) || return 1
  xdotool key Left
  wait_for 200 less_white $((before + 500))
}
running() { [ "$(red_pixels)" -eq 0 ]; }
memory_mib() { awk '/^VmRSS:/ { print int($2 / 1024) }' "/proc/$program_pid/status"; }
# The window's size stays within 8192 pixels a side after a resize to
# 16000 x 16000 during a run; prints the size and the memory.
bounded_after_resize() {
  python3 "$here/window_request.py" restore "$window" || fail "could not ask for the window's restore"
  sleep 0.3
  xdotool windowsize "$window" 16000 16000
  # The window answers the request with a size of its own; a busy machine
  # may take seconds to. Then time to make its buffers.
  answered() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" -le 8192 ] && [ "$HEIGHT" -le 8192 ]
  }
  wait_for 200 answered
  sleep 0.8
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local memory
  memory=$(memory_mib)
  echo "after a resize to 16000x16000: ${WIDTH}x$HEIGHT, $memory MiB resident"
  [ "$WIDTH" -le 8192 ] && [ "$HEIGHT" -le 8192 ] || fail "the window grew to ${WIDTH}x$HEIGHT"
  [ "$memory" -lt 1024 ] || fail "the program holds $memory MiB after the resize"
}

echo "--- no window manager: the keyboard from the start, the size bound"
start_program "$program"
find_window
wait_for 50 panel_shown || fail "the settings panel did not show"
first_control_focused || fail "the arrow keys, with no click first, did not move the generation method"
xdotool key alt+c
wait_for 200 running || fail "Alt+C, with no click first, did not start a run"
bounded_after_resize
xdotool key ctrl+q
await_program 20 || fail "Ctrl+Q did not end the program with status 0 within 20 s: $program_status"
echo "Alt+C and Ctrl+Q worked without a window manager and without a click"

echo "--- under openbox: the keyboard, the Menu key in the first half of a run, the size bound"
start_helper openbox --sm-disable
wait_for 50 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
start_program "$program"
find_window
wait_for 50 panel_shown || fail "the settings panel did not show under openbox"
first_control_focused || fail "the arrow keys did not move the generation method under openbox"
xdotool key alt+c
wait_for 200 running || fail "Alt+C did not start a run under openbox"
xdotool key Menu
sleep 0.5
windows=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l)
echo "visible windows of the program after the Menu key: $windows"
[ "$windows" -eq 1 ] || fail "the Menu key in the first half of a run opened a window of its own"
bounded_after_resize
xdotool key ctrl+q
await_program 20 || fail "Ctrl+Q after the Menu key did not end the program with status 0 within 20 s: $program_status"
echo "the Menu key in the first half opened nothing, and Ctrl+Q ended the program"

echo "--- no active monitor"
if ! command -v Xorg >/dev/null 2>&1 || [ ! -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]; then
  echo "not tried: Xorg's dummy video driver is missing (packages xserver-xorg-core, xserver-xorg-video-dummy)"
  echo "PASS"
  exit 0
fi
cat >"$work/xorg.conf" <<'EOF'
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 1920 1200
  EndSubSection
EndSection
EOF
exec 4>"$work/xorg-display"
start_helper Xorg -displayfd 4 -config "$work/xorg.conf" -noreset -nolisten tcp -logfile "$work/xorg.log"
wait_for 100 test -s "$work/xorg-display"
exec 4>&-
if [ ! -s "$work/xorg-display" ]; then
  # Xorg needs more rights than Xvfb (root, in CI).
  echo "not tried: Xorg did not start: $(tail -n 3 "$work/xorg.log" "$work"/helper-*.log 2>/dev/null | tail -n 3)"
  echo "PASS"
  exit 0
fi
export DISPLAY=":$(head -n1 "$work/xorg-display")"
output=$(xrandr --query | awk '/ connected/ { print $1; exit }')
xrandr --output "$output" --off || fail "could not turn the monitor off"
xrandr --listmonitors | grep -q '^Monitors: 0' || fail "a monitor is still active: $(xrandr --listmonitors)"
start_program "$program"
find_window
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "with no active monitor: the window shows at ${WIDTH}x$HEIGHT"
[ "$WIDTH" -ge 640 ] && [ "$HEIGHT" -ge 400 ] || fail "the window is ${WIDTH}x$HEIGHT"
xrandr --output "$output" --mode 1280x1024 || fail "could not turn the monitor on"
follows() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 1024 ]
}
wait_for 30 follows || fail "the window did not go onto the monitor that came: ${WIDTH}x$HEIGHT"
echo "the monitor came: the window is ${WIDTH}x$HEIGHT"
python3 "$here/window_request.py" close "$window" || fail "could not send the close request"
await_program 5 || fail "the program did not end with status 0 when its window was closed: $program_status"
echo "PASS"
