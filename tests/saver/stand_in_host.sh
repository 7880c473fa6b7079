#!/usr/bin/env bash
# The show in a window that another program owns, under a real X server: a
# stand-in host (stand_in_host.c) hands out its window as a screensaver or a
# settings dialog's preview does. The program draws into it, maps no window
# of its own, moves the picture, follows a resize, leaves the host its
# clicks and keys, and ends on SIGTERM within half a second with status 0
# and by itself when the window goes. The same through --root, with
# XSCREENSAVER_WINDOW and without it; a 160x90 preview; a window ID that
# does not exist. Then the full-screen show, which a key or a click ends.
# Usage: stand_in_host.sh path/to/dedurovaz path/to/stand_in_host
set -uo pipefail

program=${1:?usage: stand_in_host.sh path/to/dedurovaz path/to/stand_in_host}
host_program=${2:?usage: stand_in_host.sh path/to/dedurovaz path/to/stand_in_host}
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (package xvfb), so there is no X server to test under"
  exit 77
fi
source "$(dirname "$0")/../../scripts/xvfb.sh"
for tool in xdotool import convert compare xwininfo; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (packages xdotool, imagemagick, x11-utils)"
done
source "$(dirname "$0")/pixels.sh"

xvfb_session
start_xvfb

# The viewable windows on the screen, one ID a line.
viewable_windows() {
  xwininfo -root -children | awk '/^ +0x/ {print $1}' | while read -r id; do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
  done | sort
}

shoot() { # window file
  import -window "$1" "$2" 2>/dev/null || fail "could not read the pixels of window $1"
}

# Starts the stand-in host with a window of the given size; sets host_pid,
# host_log and host_window.
start_host() { # width height
  host_log=$work/helper-${#helper_pids[@]}.log
  start_helper "$host_program" "$1" "$2"
  host_pid=${helper_pids[-1]}
  for _ in $(seq 50); do
    grep -q '^window ' "$host_log" && break
    sleep 0.1
  done
  host_window=$(awk '/^window / {print $2}' "$host_log")
  [ -n "$host_window" ] || fail "the stand-in host did not come up: $(cat "$host_log")"
}
stop_host() {
  kill "$host_pid" 2>/dev/null
  wait "$host_pid" 2>/dev/null
}

# Waits until the window shows the surface's colour over a fifth of its area
# at least (figures crowd a small preview).
wait_for_picture() { # window width height
  local purple=0
  for _ in $(seq 40); do
    shoot "$1" "$work/first.png"
    purple=$(pixels_of_colour "$work/first.png" "64,0,64")
    [ "${purple:-0}" -gt $(($2 * $3 / 5)) ] && return 0
    sleep 0.1
  done
  fail "no picture in window $1 within 4 s (surface pixels $purple): $(cat "$work/program.log")"
}

# The picture changes from one look to the next, and holds figures.
expect_moving() { # window label
  shoot "$1" "$work/a.png"
  sleep 0.3
  shoot "$1" "$work/b.png"
  local figures changed
  figures=$(pixels_of_other_colours "$work/b.png" "64,0,64" "0,0,0")
  changed=$(changed_pixels "$work/a.png" "$work/b.png")
  echo "$2: figure pixels $figures, pixels changed in 0.3 s $changed"
  [ "${figures:-0}" -gt 20 ] || fail "$2: no figures drawn"
  [ "${changed:-0}" -gt 20 ] || fail "$2: the picture does not move"
}

# SIGTERM ends the program within half a second with status 0.
expect_sigterm_ends() { # label
  kill -TERM "$program_pid"
  await_program 0.5 || fail "$1: after SIGTERM the program is $program_status (not ended with 0 within 0.5 s)"
  echo "$1: SIGTERM ended it with status 0"
}

echo "=== --window-id: a 400x360 host ==="
start_host 400 360
before=$(viewable_windows)
start_program "$program" --window-id "$host_window"
wait_for_picture "$host_window" 400 360
after=$(viewable_windows)
[ "$before" = "$after" ] || fail "the program mapped a window of its own: before '$before', after '$after'"
sleep 0.2
shoot "$host_window" "$work/drawn.png"
black=$(pixels_of_colour "$work/drawn.png" "0,0,0")
[ "$black" -eq 0 ] || fail "$black pixels of the host's window are not drawn"
expect_moving "$host_window" "--window-id"

xdotool windowsize "$host_window" 720 480
sleep 0.3
shoot "$host_window" "$work/resized.png"
black=$(pixels_of_colour "$work/resized.png" "0,0,0")
convert "$work/resized.png" -crop 320x120+400+360 +repage "$work/corner.png"
grown=$(pixels_of_colour "$work/corner.png" "64,0,64")
echo "after the resize to 720x480: host's own pixels $black, surface pixels in the new corner $grown"
[ "$black" -eq 0 ] && [ "$grown" -gt 19200 ] || fail "the picture did not follow the resize of the host's window"
grep -q '^size 720 480' "$host_log" || fail "the host did not see its own resize"
expect_moving "$host_window" "--window-id after the resize"

xdotool mousemove --window "$host_window" 40 30 click 1
xdotool windowfocus "$host_window" key a
sleep 0.3
grep -q '^click 40 30' "$host_log" || fail "the click on the window did not reach the host: $(cat "$host_log")"
grep -q '^key' "$host_log" || fail "the key on the window did not reach the host: $(cat "$host_log")"
echo "the host got its click and its key"
kill -0 "$program_pid" 2>/dev/null || fail "a click or a key on the host's window ended the program"
expect_sigterm_ends "--window-id"

echo "=== the host's window goes ==="
start_program "$program" -window-id "$host_window"
wait_for_picture "$host_window" 720 480
kill -USR1 "$host_pid"
await_program 1 || fail "1 s after its window was destroyed, the program is $program_status (not ended with 0)"
grep -q '^destroyed' "$host_log" || fail "the host did not destroy its window"
echo "the window destroyed: the program ended by itself with status 0"
stop_host

echo "=== --root with XSCREENSAVER_WINDOW ==="
start_host 400 360
before=$(viewable_windows)
XSCREENSAVER_WINDOW=$host_window start_program "$program" --root --seconds 1
wait_for_picture "$host_window" 400 360
[ "$before" = "$(viewable_windows)" ] || fail "--root mapped a window of its own"
expect_moving "$host_window" "--root in XSCREENSAVER_WINDOW"
# A set lasts a second: the show goes on into the next set.
sleep 1.2
expect_moving "$host_window" "--root, the next set"
expect_sigterm_ends "--root in XSCREENSAVER_WINDOW"
stop_host

echo "=== a 160x90 preview ==="
# The figures are made for a larger surface shown scaled down, so they fit:
# most of the preview is the surface, between figures.
start_host 160 90
start_program "$program" --window-id "$host_window" --seed 2
wait_for_picture "$host_window" 160 90
sleep 0.2
shoot "$host_window" "$work/preview.png"
surface=$(pixels_of_colour "$work/preview.png" "64,0,64")
echo "160x90: surface pixels $surface of 14400"
[ "$surface" -gt 8640 ] || fail "the figures crowd the preview: only $surface of its 14400 pixels show the surface"
expect_moving "$host_window" "160x90"
xdotool windowsize "$host_window" 320 180
sleep 0.3
shoot "$host_window" "$work/resized.png"
black=$(pixels_of_colour "$work/resized.png" "0,0,0")
[ "$black" -eq 0 ] || fail "the preview's resize to 320x180 left $black pixels undrawn"
expect_moving "$host_window" "the preview at 320x180"
expect_sigterm_ends "160x90"
stop_host

echo "=== --root without XSCREENSAVER_WINDOW: the root window ==="
before=$(viewable_windows)
(unset XSCREENSAVER_WINDOW; exec "$program" --root >"$work/program.log" 2>&1) &
program_pid=$!
wait_for_picture root 1280 800
[ "$before" = "$(viewable_windows)" ] || fail "--root on the root window mapped a window of its own"
expect_moving root "--root on the root window"
expect_sigterm_ends "--root on the root window"

echo "=== --fullscreen: a window of its own, ended by a key or a click ==="
for ending in key click; do
  start_program "$program" --fullscreen --seconds 2
  wait_for_picture root 1280 800
  expect_moving root "--fullscreen"
  window=$(xdotool search --onlyvisible --pid "$program_pid" | head -n1)
  [ -n "$window" ] || fail "--fullscreen shows no window of its own"
  if [ $ending = key ]; then
    xdotool windowfocus "$window" key space
  else
    xdotool mousemove 600 400 click 1
  fi
  await_program 1 || fail "1 s after a $ending, --fullscreen is $program_status (not ended with 0)"
  echo "--fullscreen: a $ending ended it with status 0"
done

echo "=== a window ID that does not exist ==="
start=$(date +%s%N)
"$program" --window-id 0x7ffff0 >"$work/out.log" 2>"$work/err.log"
status=$?
elapsed=$((($(date +%s%N) - start) / 1000000))
echo "status $status after $elapsed ms: $(cat "$work/err.log")"
[ "$status" -eq 1 ] || fail "a window that does not exist gave status $status, not 1"
[ "$elapsed" -lt 1000 ] || fail "a window that does not exist took $elapsed ms"
[ "$(wc -l <"$work/err.log")" -eq 1 ] || fail "not one line on stderr: $(cat "$work/err.log")"
grep -q '0x7ffff0' "$work/err.log" || fail "the error line does not name the window"
[ -s "$work/out.log" ] && fail "output on stdout: $(cat "$work/out.log")"
echo "PASS"
