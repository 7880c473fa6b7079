#!/usr/bin/env bash
# The frames of a run put on the screen past the window's backing store,
# under a real X server: where the server has MIT-SHM the surface shows
# them through a child window of its own, which repaints what another
# window uncovers, follows a resize, lets the stop button show over it and
# goes when the run ends, leaving the last frame on the screen, at scale 1
# and at scale 2; without MIT-SHM the program draws as before and
# passes the same checks. The figures stand still (no rotation, movement
# or dilating), so each step must show the very pixels of the one before,
# but where a button now lies.
# Usage: direct_present.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: direct_present.sh path/to/dedurovaz}
source "$(dirname "$0")/../../scripts/xvfb.sh"
need_tools "xdotool, x11-utils, x11-apps, imagemagick" Xvfb xdotool xwininfo xlogo import compare

xvfb_session

# Sets frames to the program's unnamed child windows: "WIDTHxHEIGHT state"
# on a line each.
child_windows() {
  local id
  frames=
  for id in $(xwininfo -children -id "$window" | awk '/^ +0x[0-9a-f]+ \(has no name\)/ { print $1 }'); do
    frames+="$(xwininfo -id "$id" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } /Map State:/ { s = $3 }
      END { print w "x" h " " s }')"$'\n'
  done
}

# True when one of the program's unnamed child windows is "WIDTHxHEIGHT
# state".
has_child_window() {
  child_windows
  echo "$frames" | grep -q "^$1$"
}

# True while the start button is not on the screen.
panel_gone() {
  ! panel_shown
}

shot() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$work/$1.png"
}

# A screenshot once the screen has settled: taken again, half a second
# apart, until two agree (at most a few seconds), so that a slow machine
# still catching up with a step is not taken for a fault.
steady_shot() {
  local tries
  shot "$1"
  for tries in 1 2 3 4 5 6; do
    sleep 0.5
    shot "$1-next"
    [ "$(compare -metric AE "$work/$1.png" "$work/$1-next.png" null: 2>&1)" = 0 ] && return
    mv "$work/$1-next.png" "$work/$1.png"
  done
}

# A figure of a run without rotation may still take two poses by turns, a
# fraction of a degree apart (its angle loses a fraction as it passes 360),
# on either path: up to one figure's box of pixels may differ between two
# screenshots, in device pixels, so the scale squared times as many as at
# scale 1. A part of the window not put back differs by far more.
same_pixels() {
  local differ
  differ=$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)
  [[ "$differ" =~ ^[0-9]+$ ]] && [ "$differ" -le $((5000 * scale * scale)) ] ||
    fail "$3: $differ pixels differ between $1 and $2"
  [ "$differ" = 0 ] || echo "$1 and $2: $differ pixels differ"
}

# A control's box in the layout table, "left top width height" in logical
# pixels.
layout_box() {
  sed -n "s/.*{\"$1\", *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\)}.*/\1 \2 \3 \4/p" \
    "$(dirname "$0")/../../app/layout.h"
}

# The device pixels of a control's box, as ImageMagick draws a rectangle:
# "left,top right,bottom".
device_box() {
  local left top width height
  read -r left top width height <<<"$(layout_box "$1")"
  [ -n "$height" ] || fail "$1 is not in the layout table"
  echo "$((left * scale)),$((top * scale)) $(((left + width) * scale - 1)),$(((top + height) * scale - 1))"
}

# The seconds from now until the given second of the run, or 0 when it
# has passed (a slow machine may take longer over the steps before it).
until_second() {
  awk -v ns=$(($(date +%s%N) - started)) -v at="$1" 'BEGIN { t = at - ns / 1e9; print (t > 0 ? t : 0) }'
}

# True once a screenshot shows the stop button where the run's first
# screenshot had figures.
stop_button_shown() {
  shot "$name-stop"
  [ "$(compare -metric AE "$work/$name-stop.png" "$work/$name-run-part.png" null: 2>&1)" -gt 2000 ]
}

# The red of the start button, the last control the panel shows.
panel_shown() {
  [ "$(window_colour 255,128,128)" -gt 1000 ]
}

# Masks the given rectangle ("left,top right,bottom") of a screenshot, into a new
# one.
masked() {
  convert "$work/$1.png" -fill black -draw "rectangle $3" "$work/$2.png"
}

# A screenshot with the stop button's box masked, as NAME-around. On a slow
# machine the steps of the first half may run past its end, when the
# button comes.
around_button() {
  masked "$1" "$1-around" "$(device_box cmdBored)"
}

# One run at a scale (QT_SCALE_FACTOR) on a server started with the given
# arguments; the screenshots are named after the kind of server and the
# scale. Places and sizes below are logical pixels times the scale.
run_on() {
  local kind=$1 expose_pid
  scale=$2
  shift 2
  start_xvfb "$@"
  local name=$kind-$scale
  local small="$((900 * scale))x$((600 * scale))"
  QT_SCALE_FACTOR=$scale start_program "$program"
  find_window
  wait_for 100 panel_shown || fail "the settings panel did not show"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # Rotation, movement and dilating No (from Automatic, which has the
  # focus, each frame is the next Tab stop and Right chooses No), forty
  # seconds: the first half leaves time for the steps below on a slow
  # machine (twenty seconds were too few for them on two busy cores).
  xdotool key Tab Right Tab Right Tab Right
  sleep 0.3
  xdotool key alt+r ctrl+a type 40
  xdotool key alt+c
  local started=$(date +%s%N)

  # The frames come, and the figures stand still: even a slow dilating
  # would show within a second.
  wait_for 50 panel_gone || fail "the run did not start"
  if [ "$kind" = direct ]; then
    wait_for 50 has_child_window "${WIDTH}x$HEIGHT IsViewable" ||
      fail "no child window shows the frames at ${WIDTH}x$HEIGHT: $frames"
  fi
  sleep 0.5
  steady_shot "$name-run"
  around_button "$name-run"
  sleep 1
  shot "$name-again"
  around_button "$name-again"
  same_pixels "$name-run-around" "$name-again-around" "the figures do not stand still"
  if [ "$kind" != direct ]; then
    child_windows
    [ -z "$frames" ] || fail "a child window shows the frames without MIT-SHM: $frames"
  fi

  # A window over the surface and gone again: what it covered comes back.
  xlogo -geometry 500x400+200+150 >/dev/null 2>&1 &
  expose_pid=$!
  wait_for 50 sh -c 'xwininfo -root -tree | grep -q "\"xlogo\""' || fail "xlogo did not show"
  sleep 0.3
  kill "$expose_pid"
  wait "$expose_pid" 2>/dev/null
  sleep 0.5
  steady_shot "$name-uncovered"
  around_button "$name-uncovered"
  same_pixels "$name-run-around" "$name-uncovered-around" "what xlogo covered did not come back"

  xdotool windowsize "$window" $((900 * scale)) $((600 * scale))
  sleep 0.8
  if [ "$kind" = direct ]; then
    wait_for 30 has_child_window "$small IsViewable" || fail "the child window did not follow the resize: $frames"
  fi
  steady_shot "$name-resized"
  around_button "$name-resized"
  convert "$work/$name-run.png" -crop "$small+0+0" +repage "$work/$name-run-part.png"
  around_button "$name-run-part"
  same_pixels "$name-run-part-around" "$name-resized-around" "the resized surface shows other pixels"

  # The second half: the stop button at the top left over the surface, and
  # the figures as they were around it.
  sleep "$(until_second 21.5)"
  wait_for 20 stop_button_shown || fail "the stop button does not show over the frames"
  steady_shot "$name-stop"
  if [ "$kind" = direct ]; then
    has_child_window "$small IsViewable" || fail "the stop button took the child window away: $frames"
  fi
  around_button "$name-stop"
  same_pixels "$name-resized-around" "$name-stop-around" "the figures around the stop button"

  # The run's end: the frames' window goes, and the window shows the last
  # frame under the start and quit buttons (and where the stop button was,
  # which the resized screenshot may hold).
  sleep "$(until_second 41.5)"
  wait_for 50 panel_shown || fail "the start button did not come back after the run"
  if [ "$kind" = direct ]; then
    has_child_window "$small IsUnMapped" || fail "the child window stays after the run: $frames"
  fi
  steady_shot "$name-end"
  around_button "$name-end"
  local picture
  for picture in "$name-end-around" "$name-resized-around"; do
    masked "$picture" "$picture" "$(device_box cmdStart)"
    masked "$picture" "$picture" "$(device_box cmdBye)"
  done
  same_pixels "$name-resized-around" "$name-end-around" "the last frame around the buttons"
  kill "$program_pid" "$xvfb_pid"
  wait "$program_pid" "$xvfb_pid" 2>/dev/null
  program_pid= xvfb_pid=
}

# A short run of moving figures: once it ends, the window shows its last
# frame, not what the backing store held before the frames went past it.
# A resize by a pixel repaints the whole surface from the picture.
moving_run() {
  scale=1
  start_xvfb
  start_program "$program"
  find_window
  wait_for 100 panel_shown || fail "the settings panel did not show"
  sleep 0.5
  # Thirty figures, four seconds.
  xdotool key alt+f ctrl+a type 30
  xdotool key alt+r ctrl+a type 4
  xdotool key alt+c
  # The panel comes back when the run has ended.
  sleep 4
  wait_for 200 panel_shown || fail "the start button did not come back after the short run"
  steady_shot moving-end
  xdotool windowsize "$window" 1279 800
  sleep 0.8
  steady_shot moving-repainted
  convert "$work/moving-end.png" -crop 1279x800+0+0 +repage "$work/moving-end-part.png"
  same_pixels moving-end-part moving-repainted "the window after a run of moving figures"
  kill "$program_pid" "$xvfb_pid"
  wait "$program_pid" "$xvfb_pid" 2>/dev/null
  program_pid= xvfb_pid=
}

run_on direct 1
moving_run
# Device pixels one to one on a HiDPI screen.
run_on direct 2 -screen 0 2560x1600x24
run_on backing 1 -extension MIT-SHM
echo "PASS"
