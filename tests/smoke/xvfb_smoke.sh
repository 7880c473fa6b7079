#!/usr/bin/env bash
# Smoke test of the real program under a real X server: the window shows
# the pale yellow title on the dark purple surface, the settings panel and
# the icon, and "Click to start", pressed by its access key through the X
# server, gets figures drawn.
# Usage: xvfb_smoke.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: xvfb_smoke.sh path/to/dedurovaz}
source "$(dirname "$0")/../../scripts/xvfb.sh"
need_tools "xdotool, imagemagick" Xvfb xdotool import convert

xvfb_session
start_xvfb
start_program "$program"
find_window
sleep 1

eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window at $X,$Y size ${WIDTH}x$HEIGHT on display $DISPLAY"
[ "$WIDTH" -ge 1200 ] && [ "$HEIGHT" -ge 700 ] || fail "the window is not maximised: ${WIDTH}x$HEIGHT"

# The window carries the program's icon (from the icon theme, or the one
# built into the program).
if command -v xprop >/dev/null 2>&1; then
  xprop -id "$window" -notype 32c _NET_WM_ICON >"$work/icon.txt" 2>&1
  grep -q '^_NET_WM_ICON = [1-9][0-9]*, [1-9]' "$work/icon.txt" || fail "the window has no icon: $(head -c 200 "$work/icon.txt")"
  echo "window icon: $(head -c 40 "$work/icon.txt")..."
fi

# The red of the start button, the only red control shown at the start.
title=$(count_colour "$X" "$Y" 700 30 "255,255,192")
surface=$(window_colour "64,0,64")
start_button=$(window_colour "255,128,128")
echo "title pixels $title, surface pixels $surface, start button pixels $start_button"
[ "${title:-0}" -gt 100 ] || fail "no pale yellow title line at the top left"
[ "${surface:-0}" -gt 500000 ] || fail "no dark purple surface"
[ "${start_button:-0}" -gt 1000 ] || fail "no start button in its colour"

# "Click to start" by its access key, through the X server.
xdotool key alt+c
sleep 1

# The panel has gone and figures are drawn: pixels of other colours than
# the surface's (the panel's own colours are no longer on the screen).
start_button=$(window_colour "255,128,128")
[ "${start_button:-0}" -eq 0 ] || fail "the start button is still shown during the run"
import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$work/run.png"
others=$(convert "$work/run.png" -fill black -opaque "rgb(64,0,64)" -fill white +opaque black \
  -format '%[fx:mean*w*h]' info: | cut -d. -f1)
echo "figure pixels $others"
[ "${others:-0}" -gt 50 ] || fail "no figures drawn after the click"

# The close box in the first half of the run (the run time is 5 s): the
# program must end within about a frame, not at half time.
if command -v python3 >/dev/null 2>&1; then
  python3 "$(dirname "$0")/window_request.py" close "$window" || fail "could not send the close request"
  await_program 1 ||
    fail "the program did not end with status 0 within 1 s of the close request in the first half of a run: $program_status"
  echo "closed during the run: the program ended"
else
  echo "python3 is missing: the close box was not tried"
fi

# SIGTERM in the first half of a run ends the program as the close box does.
start_program "$program"
find_window
sleep 0.5
xdotool key alt+c
sleep 0.5
kill -TERM "$program_pid"
await_program 1 || fail "the program did not end with status 0 within 1 s of SIGTERM during a run: $program_status"
echo "SIGTERM during the run: the program ended with status 0"
echo "PASS"
