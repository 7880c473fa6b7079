#!/usr/bin/env bash
# The program natively on Wayland, under a headless weston: the design's
# window appears and draws, a run started through AT-SPI (the compositor has
# no input seat) moves the picture, and SIGTERM ends it with status 0; the
# full-screen show likewise. Pixels come from weston-screenshooter.
# Usage: weston.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: weston.sh path/to/dedurovaz}
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${DEDUROVAZ_WESTON_SESSION:-}" ]; then
  for tool in weston weston-screenshooter dbus-run-session convert compare; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (packages weston, dbus, imagemagick)"; exit 1; }
  done
  source "$here/../../scripts/xvfb.sh"
  find_atspi_tools || fail "$atspi_missing"
  # Everything else runs inside a D-Bus session of its own.
  DEDUROVAZ_WESTON_SESSION=1 DEDUROVAZ_ATSPI_LAUNCHER=$atspi_launcher DEDUROVAZ_ATSPI_PYTHON=$atspi_python \
    exec dbus-run-session -- "$0" "$program" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

source "$here/../../scripts/xvfb.sh"
source "$here/pixels.sh"
xvfb_session

# A private runtime folder for the compositor's socket.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
socket=dedurovaz-test-$$
start_helper weston --backend=headless-backend.so --use-pixman --width=1280 --height=800 --socket="$socket" \
  --debug --idle-time=0
for _ in $(seq 50); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "weston did not start: $(tail -n 20 "$work/helper-0.log")"
export WAYLAND_DISPLAY=$socket
export QT_QPA_PLATFORM=wayland
unset DISPLAY
# In a sanitizer build, a full unwind lets the leak checker name the
# libraries behind what Qt's Wayland plugin keeps to the end
# (tests/sanitizer/lsan.supp).
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}fast_unwind_on_malloc=0

start_helper "$DEDUROVAZ_ATSPI_LAUNCHER" --launch-immediately

# The whole output, as weston-screenshooter writes it into the current folder.
shoot() { # file
  mkdir -p "$work/shots"
  rm -f "$work/shots"/*.png
  (cd "$work/shots" && weston-screenshooter >/dev/null 2>&1) || fail "weston-screenshooter failed"
  mv "$work/shots"/*.png "$1" 2>/dev/null || fail "weston-screenshooter wrote no picture"
}
# Waits for at least the given number of surface pixels on the output.
wait_for_surface() { # pixels label
  local purple=0
  for _ in $(seq 50); do
    shoot "$work/first.png"
    purple=$(pixels_of_colour "$work/first.png" "64,0,64")
    [ "$purple" -gt "$1" ] && return 0
    sleep 0.1
  done
  fail "$2: no surface on the output within 5 s ($purple of its pixels): $(cat "$work/program.log")"
}
# Figures other than the given colours (the window's own), and moving.
expect_moving() { # label colours...
  local label=$1
  shift
  shoot "$work/a.png"
  sleep 0.3
  shoot "$work/b.png"
  local figures changed
  # Below the compositor's panel and the window's title bar.
  convert "$work/b.png" -crop 1280x700+0+100 +repage "$work/inside.png"
  figures=$(pixels_of_other_colours "$work/inside.png" "$@")
  changed=$(changed_pixels "$work/a.png" "$work/b.png")
  echo "$label: figure pixels $figures, pixels changed in 0.3 s $changed"
  [ "${changed:-0}" -gt 200 ] || fail "$label: the picture does not move"
  [ "$figures" -gt 200 ] || fail "$label: no figures drawn"
}
expect_sigterm_ends() { # label
  kill -TERM "$program_pid"
  # The X11 hosts' test holds the program to half a second; here the
  # compositor's and Qt's Wayland teardown come on top, which a sanitizer
  # build on a loaded machine stretches past a second.
  await_program 5 || fail "$1: after SIGTERM the program is $program_status (not ended with 0 within 5 s): $(cat "$work/program.log")"
  echo "$1: SIGTERM ended it with status 0"
}

echo "=== the design's window on Wayland ==="
QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_program "$program"
wait_for_surface 300000 "the window"
# The title line follows the first frame of the bare surface.
title=0
for _ in $(seq 50); do
  title=$(pixels_of_colour "$work/first.png" "255,255,192")
  [ "$title" -gt 100 ] && break
  sleep 0.1
  shoot "$work/first.png"
done
echo "the window: surface pixels $(pixels_of_colour "$work/first.png" "64,0,64"), title pixels $title"
[ "$title" -gt 100 ] || fail "the window shows no pale yellow title line within 5 s"
"$DEDUROVAZ_ATSPI_PYTHON" "$here/press_start.py" || fail "could not press the start button"
sleep 0.5
# During a run the moving figures are all that changes; the window's
# frame and title bar stay as they were.
expect_moving "a run in the window" "64,0,64"
expect_sigterm_ends "the window"
grep -i 'warning' "$work/program.log" && fail "Qt warned on Wayland"

echo "=== the full-screen show on Wayland ==="
start_program "$program" --fullscreen --seed 4
wait_for_surface 900000 "the full-screen show"
expect_moving "the full-screen show" "64,0,64"
expect_sigterm_ends "the full-screen show"
echo "PASS"
