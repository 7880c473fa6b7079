#!/usr/bin/env bash
# The real program against a file system that stalls (stalled_fs): a figure
# file whose read never returns and a directory whose listing never returns,
# each offered through a symbolic link in the folder where the chooser
# starts. The window must go on answering, and the close box, Ctrl+Q and
# SIGTERM must end the program within a second with status 0, leaving
# nothing in that folder. The program is driven by its keys only. Skipped
# (77) where Xvfb, xdotool, FUSE or the file system are missing.
# Usage: stalled_read.sh path/to/dedurovaz path/to/stalled_fs
set -uo pipefail

program=${1:?usage: stalled_read.sh path/to/dedurovaz path/to/stalled_fs}
stalled_fs=${2:?usage: stalled_read.sh path/to/dedurovaz path/to/stalled_fs}
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool python3 fusermount3 import convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -c /dev/fuse ] && [ -x "$stalled_fs" ] || { echo "SKIP: no FUSE here (/dev/fuse or $stalled_fs missing)"; exit 77; }

source "$here/../../scripts/xvfb.sh"
xvfb_session
mkdir "$work/mount" "$work/start"
start_helper "$stalled_fs" "$work/mount"
fs_log=$helper_log
at_exit 'fusermount3 -u -z "$work/mount" 2>/dev/null'
if ! wait_for 50 test -e "$work/mount/stalled.txt"; then
  echo "SKIP: the file system could not be mounted here: $(cat "$fs_log")"
  exit 77
fi
ln -s "$work/mount/stalled.txt" "$work/start/stalled.txt"
ln -s "$work/mount/stalled" "$work/start/stalled-folder"
start_xvfb

# Starts the program in the folder of the links with the chooser's lists
# shown: Right moves the generation method, which has the focus from the
# start, to Manual, and Alt+L presses the load button.
start_with_lists() {
  TMPDIR="$work/start" start_program "$program"
  find_window
  sleep 1
  xdotool key Right
  sleep 0.3
  xdotool key alt+l
  sleep 0.5
}

# Ends the program the given way and expects it gone within a second with
# status 0, and nothing of its own left in the start folder.
expect_end() { # what, command...
  local what=$1
  shift
  "$@" || fail "could not send $what"
  await_program 1 || fail "the program did not end with status 0 within 1 s of $what while a read was stalled: $program_status"
  local left
  left=$(ls -A "$work/start" | grep -v -x -e stalled.txt -e stalled-folder)
  [ -z "$left" ] || fail "left in the start folder after $what: $left"
  echo "ok   $what ends the program with a read stalled (gone by $program_waited_ms ms)"
}

# The window still answers: the generation method goes back to Automatic
# (Alt+F goes to the figure count, four Shift+Tabs back through the option
# frames to the generation method, Left to the other option), and the
# table's header, over the surface until then, goes with it.
expect_answering() { # what
  local before after
  before=$(window_colour "64,0,64")
  xdotool key alt+f shift+Tab shift+Tab shift+Tab shift+Tab Left
  sleep 0.5
  after=$(window_colour "64,0,64")
  [ "${after:-0}" -gt "${before:-0}" ] || fail "the window did not answer the keys with $1 ($before, $after)"
  echo "ok   the window answers with $1"
}

# Alt+R goes to the run time box; from there Tab goes past the hidden Bye
# bye!, through the four boxes of the table's row and the start button, to
# the file list, and two more past the load button to the directory list.
to_file_list=(alt+r Tab Tab Tab Tab Tab Tab)
to_directory_list=("${to_file_list[@]}" Tab Tab)

# A load of the file whose read never returns: the file list's one file,
# made current by Home, chosen by Space and loaded by Enter. Keys given
# first take the focus to the file list.
load_stalled_file() { # [key...]
  local before
  before=$(grep -c '^stalled: read' "$fs_log")
  [ $# -eq 0 ] || xdotool key "$@"
  sleep 0.2
  xdotool key Home space Return
  sleep 0.5
  [ "$(grep -c '^stalled: read' "$fs_log")" -gt "$before" ] || fail "the load did not reach the file system"
}

start_with_lists
load_stalled_file "${to_file_list[@]}"
expect_answering "a figure file's read stalled"
expect_end "the close box" python3 "$here/window_request.py" close "$window"

start_with_lists
load_stalled_file "${to_file_list[@]}"
expect_end "Ctrl+Q" xdotool key ctrl+q

start_with_lists
load_stalled_file "${to_file_list[@]}"
# A second load while the first still waits abandons it and stalls too.
load_stalled_file
expect_end "SIGTERM" kill -TERM "$program_pid"

# A directory whose listing never returns: the last entry of the directory
# list, opened by Enter.
start_with_lists
xdotool key "${to_directory_list[@]}"
sleep 0.2
xdotool key End Return
sleep 0.5
grep -q '^stalled: listing' "$fs_log" || fail "the listing did not reach the file system"
expect_answering "a directory's listing stalled"
expect_end "the close box" python3 "$here/window_request.py" close "$window"
echo PASS
