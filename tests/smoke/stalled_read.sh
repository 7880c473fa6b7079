#!/usr/bin/env bash
# The real program against a file system that stalls (stalled_fs): a figure
# file whose read never returns and a directory whose listing never returns,
# each offered through a symbolic link in the folder where the chooser
# starts. The window must go on answering, and the close box, Ctrl+Q and
# SIGTERM must end the program within a second with status 0, leaving
# nothing in that folder. Skipped (77) where Xvfb, xdotool, FUSE or the
# file system are missing.
# Usage: stalled_read.sh path/to/dedurovaz path/to/stalled_fs
set -uo pipefail

program=${1:?usage: stalled_read.sh path/to/dedurovaz path/to/stalled_fs}
stalled_fs=${2:?usage: stalled_read.sh path/to/dedurovaz path/to/stalled_fs}
for tool in Xvfb xdotool python3 fusermount3 import convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -c /dev/fuse ] && [ -x "$stalled_fs" ] || { echo "SKIP: no FUSE here (/dev/fuse or $stalled_fs missing)"; exit 77; }

work=$(mktemp -d)
xvfb_pid=
fs_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
  fusermount3 -u -z "$work/mount" 2>/dev/null
  # A stalled request keeps one of the file system's threads; only a kill
  # ends it, and with it every read still waiting on the mount.
  [ -n "$fs_pid" ] && kill -KILL "$fs_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

mkdir "$work/mount" "$work/start"
"$stalled_fs" "$work/mount" >"$work/fs.log" 2>&1 &
fs_pid=$!
for _ in $(seq 50); do
  [ -e "$work/mount/stalled.txt" ] && break
  sleep 0.1
done
if ! [ -e "$work/mount/stalled.txt" ]; then
  echo "SKIP: the file system could not be mounted here: $(cat "$work/fs.log")"
  exit 77
fi
ln -s "$work/mount/stalled.txt" "$work/start/stalled.txt"
ln -s "$work/mount/stalled" "$work/start/stalled-folder"

source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

count_colour() { # x y width height "r,g,b"
  import -window root -crop "$3x$4+$1+$2" +repage "$work/part.png" || return 1
  convert "$work/part.png" -fill black +opaque "rgb($5)" -fill white -opaque "rgb($5)" \
    -format '%[fx:mean*w*h]' info: | cut -d. -f1
}

# Starts the program with the chooser's lists shown (Manual, then the load
# button), in the folder of the links; sets window.
start_with_lists() {
  TMPDIR="$work/start" "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Dedurovaz$' | head -n1)
  [ -n "$window" ] || fail "no window: $(cat "$work/program.log")"
  sleep 1
  xdotool mousemove --window "$window" 230 64 click 1
  sleep 0.3
  xdotool mousemove --window "$window" 472 110 click 1
  sleep 0.5
}

# Ends the program the given way and expects it gone within a second with
# status 0, and nothing of its own left in the start folder.
expect_end() { # what, command...
  local what=$1
  shift
  "$@" || fail "could not send $what"
  local polls=0
  while [ "$polls" -lt 10 ] && kill -0 "$program_pid" 2>/dev/null; do
    sleep 0.1
    polls=$((polls + 1))
  done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end within 1 s of $what while a read was stalled"
  wait "$program_pid"
  local status=$?
  program_pid=
  [ "$status" -eq 0 ] || fail "the program ended with status $status after $what"
  local left
  left=$(ls -A "$work/start" | grep -v -x -e stalled.txt -e stalled-folder)
  [ -z "$left" ] || fail "left in the start folder after $what: $left"
  echo "ok   $what ends the program with a read stalled (gone by $((polls * 100)) ms)"
}

# The window still answers: the generation option goes back to Automatic and
# the table's header, over the surface until then, goes with it.
expect_answering() { # what
  local before after
  before=$(count_colour 384 32 192 24 "64,0,64")
  xdotool mousemove --window "$window" 70 64 click 1
  sleep 0.5
  after=$(count_colour 384 32 192 24 "64,0,64")
  [ "${after:-0}" -gt "${before:-0}" ] || fail "the window did not answer a click with $1 ($before, $after)"
  echo "ok   the window answers with $1"
}

# A load of the file whose read never returns: the file list's one file,
# picked by a click and loaded by Enter.
load_stalled_file() {
  local before
  before=$(grep -c '^stalled: read' "$work/fs.log")
  xdotool mousemove --window "$window" 680 168 click 1
  sleep 0.2
  xdotool key Return
  sleep 0.5
  [ "$(grep -c '^stalled: read' "$work/fs.log")" -gt "$before" ] || fail "the load did not reach the file system"
}

start_with_lists
load_stalled_file
expect_answering "a figure file's read stalled"
expect_end "the close box" python3 "$(dirname "$0")/window_request.py" close "$window"

start_with_lists
load_stalled_file
expect_end "Ctrl+Q" xdotool key ctrl+q

start_with_lists
load_stalled_file
# A second load while the first still waits abandons it and stalls too.
load_stalled_file
expect_end "SIGTERM" kill -TERM "$program_pid"

# A directory whose listing never returns: the last entry of the directory
# list, opened by Enter.
start_with_lists
xdotool mousemove --window "$window" 680 24 click 1
sleep 0.2
xdotool key End Return
sleep 0.5
grep -q '^stalled: listing' "$work/fs.log" || fail "the listing did not reach the file system"
expect_answering "a directory's listing stalled"
expect_end "the close box" python3 "$(dirname "$0")/window_request.py" close "$window"
echo PASS
