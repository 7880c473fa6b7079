#!/usr/bin/env bash
# The real program when its reading process is gone, against a file system
# that stalls (stalled_fs), with the reading log on. The program is driven
# by its keys only. One of three cases:
#   killed     the reading process is killed while idle, twice: the next
#              load of a good file, and the next listing, work each time.
#   unforked   the reading process cannot be forked at the start (the first
#              fork of the program fails with EAGAIN, as at the process
#              limit): the first read forks it, a load on the stalled mount
#              waits there, and SIGTERM ends the program within a second.
#   refused    no process can be forked at all: the load button says that
#              nothing can be read, the stalled mount is never asked, and
#              SIGTERM ends the program within a second.
# The fork is refused through strace's fault injection; threads are still
# made. Skipped (77) where Xvfb, xdotool, D-Bus, FUSE, strace or tracing are
# missing.
# Usage: stalled_reader.sh killed|unforked|refused path/to/dedurovaz path/to/stalled_fs
set -uo pipefail

usage="usage: stalled_reader.sh killed|unforked|refused path/to/dedurovaz path/to/stalled_fs"
case=${1:?$usage}
program=${2:?$usage}
stalled_fs=${3:?$usage}
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "SKIP: $*"
  exit 77
}

if [ -z "${DEDUROVAZ_READER_SESSION:-}" ]; then
  for tool in Xvfb xdotool fusermount3 import convert dbus-run-session; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
  done
  [ -c /dev/fuse ] && [ -x "$stalled_fs" ] || skip "no FUSE here (/dev/fuse or $stalled_fs missing)"
  if [ "$case" != killed ]; then
    command -v strace >/dev/null 2>&1 || skip "strace is not installed (package strace)"
    strace -o /dev/null true 2>/dev/null || skip "processes cannot be traced here"
  fi
  # Everything else runs inside a D-Bus session of its own.
  DEDUROVAZ_READER_SESSION=1 exec dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

source "$here/../../scripts/xvfb.sh"
xvfb_session
mkdir "$work/mount" "$work/start"
start_helper "$stalled_fs" "$work/mount"
fs_log=$helper_log
at_exit 'fusermount3 -u -z "$work/mount" 2>/dev/null'
wait_for 50 test -e "$work/mount/stalled.txt" || skip "the file system could not be mounted here: $(cat "$fs_log")"
# The file list lists good.txt, then more.txt, with a wider number, and
# stalled.txt last.
printf '5,100,120,40\n' >"$work/start/good.txt"
printf '888,100,120,40\n' >"$work/start/more.txt"
ln -s "$work/mount/stalled.txt" "$work/start/stalled.txt"
start_xvfb
export QT_LOGGING_RULES="dedurovaz.reading=true"
log=$work/program.log

# The program itself: under strace, the tracer's only child.
program_itself() {
  if [ "$case" = killed ]; then
    echo "$program_pid"
  else
    pgrep -P "$program_pid" | head -n1
  fi
}

start() {
  # A traced process cannot be traced again, and the leak checker of a
  # sanitizer build stops the program's threads by tracing them: under
  # strace it would end the program with a fatal error. Address and
  # undefined-behaviour checks still run.
  local traced_asan=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
  case $case in
  killed) TMPDIR="$work/start" start_program "$program" ;;
  # Only the main thread is traced: its first clone is the start's fork,
  # and later forks are made on the reading threads.
  unforked) ASAN_OPTIONS=$traced_asan TMPDIR="$work/start" start_program strace -o /dev/null -e trace=clone \
    -e inject=clone:error=EAGAIN:when=1 "$program" ;;
  # Every thread traced, every fork refused; threads are made with clone3.
  refused) ASAN_OPTIONS=$traced_asan TMPDIR="$work/start" start_program strace -f -o /dev/null -e trace=clone \
    -e inject=clone:error=EAGAIN "$program" ;;
  esac
  find_window
  itself=$(program_itself)
  [ -n "$itself" ] || fail "the program's process was not found"
}

# The window's top left corner on the screen.
window_origin() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "$X $Y"
}

# The white of the first row's box for the points: fewer once it shows a
# number.
points_box_white() {
  local x y
  read -r x y < <(window_origin)
  count_colour $((x + 384)) $((y + 64)) 41 25 "255,255,255"
}

# Windows of the program that are shown: the main window, and a message box
# while one is open.
shown_windows() { xdotool search --onlyvisible --name '^Dedurovaz$' 2>/dev/null | wc -l; }

# Manual (Right moves the generation method, which has the focus from the
# start), then the load button (Alt+L): the lists show the start folder.
show_lists() {
  sleep 1
  xdotool key Right
  sleep 0.3
  xdotool key alt+l
  sleep 0.5
}

# Alt+R goes to the run time box; from there Tab goes past the hidden Bye
# bye!, through the four boxes of the table's row and the start button, to
# the file list. The keys given make a file current (Home the first, End
# the last), Space chooses it and Enter loads it.
load() { # key...
  xdotool key alt+r Tab Tab Tab Tab Tab Tab
  sleep 0.2
  xdotool key "$@" space Return
  sleep 0.5
}

# A process that has ended: gone, or a zombie nobody has reaped yet.
ended() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)
  [ -z "$state" ] || [ "$state" = Z ]
}

# The reading process the log named last, while it runs.
reading_process() {
  local reader
  reader=$(grep -o 'reads are made in the reading process [0-9]*' "$log" | tail -n1 | grep -o '[0-9]*$')
  [ -n "$reader" ] && [ "$(awk '{ print $4 }' "/proc/$reader/stat" 2>/dev/null)" = "$itself" ] && ! ended "$reader" &&
    echo "$reader"
}

box_open() { [ "$(shown_windows)" -eq 2 ]; }

expect_sigterm_ends() {
  kill -TERM "$itself" || fail "could not send SIGTERM"
  await_program 1 || fail "the program did not end with status 0 within 1 s of SIGTERM: $program_status; $(cat "$log")"
  echo "ok   SIGTERM ends the program (gone by $program_waited_ms ms)"
}

case $case in
killed)
  start
  show_lists
  for round in 1 2; do
    reader=$(reading_process)
    [ -n "$reader" ] || fail "no reading process (round $round): $(cat "$log")"
    kill -KILL "$reader"
    wait_for 20 ended "$reader" || fail "the reading process $reader did not die"
    if [ "$round" -eq 2 ]; then
      # The first read after this death is a listing: the load button lists
      # the start folder again, and its good file is there to load.
      xdotool key alt+l
      sleep 0.5
    fi
    # good.txt, then more.txt, whose number covers more of the box.
    before=$(points_box_white)
    if [ "$round" -eq 1 ]; then load Home; else load Home Down; fi
    after=$(points_box_white)
    [ "$(shown_windows)" -eq 1 ] || fail "a message box opened at the load after the reading process died (round $round)"
    [ "${after:-0}" -lt "${before:-0}" ] || fail "the good file's record did not reach the table (round $round: $before, $after)"
    grep -q "the reading process $reader has killed by SIGKILL" "$log" || fail "the log does not tell of the death: $(cat "$log")"
    echo "ok   round $round: the reading process killed while idle, the next $([ "$round" -eq 1 ] && echo load || echo listing and load) works"
  done
  last=$(reading_process)
  expect_sigterm_ends
  [ -z "$last" ] || wait_for 10 ended "$last" || fail "the reading process $last outlived the program"
  ;;
unforked)
  start
  grep -q 'cannot fork the reading process (EAGAIN' "$log" || fail "the refused fork at the start was not told: $(cat "$log")"
  [ -z "$(reading_process)" ] || fail "a reading process runs though its fork was refused"
  show_lists
  [ -n "$(reading_process)" ] || fail "the first read did not fork the reading process: $(cat "$log")"
  load End
  wait_for 20 grep -q '^stalled: read' "$fs_log" || fail "the load did not reach the file system"
  [ "$(shown_windows)" -eq 1 ] || fail "a message box opened at the stalled load"
  echo "ok   the reading process forked at the first read, and the stalled load waits in it"
  expect_sigterm_ends
  ;;
refused)
  start
  show_lists
  wait_for 20 box_open || fail "no message box said that nothing can be read"
  grep -q 'the read is refused' "$log" || fail "the refused read was not told: $(cat "$log")"
  ! grep -q '^stalled:' "$fs_log" || fail "a read reached the file system"
  echo "ok   the load button says that nothing can be read"
  expect_sigterm_ends
  ;;
*) fail "$usage" ;;
esac
echo PASS
