#!/usr/bin/env bash
# Every way out of the real program leaves nothing behind: no runtime
# folder, no process of its own (the reading process, the folder's
# watcher). Each start has XDG_RUNTIME_DIR unset, so the program makes its
# private folder, and a temporary directory and a current folder of its own,
# which must be empty afterwards. Cases:
# - the X server (Xvfb) killed under the window, --root and --fullscreen:
#   Qt's xcb plugin then calls exit(1) (or a SIGPIPE from the broken
#   connection ends the program first, with status 0);
# - the X server stopped (SIGSTOP), then SIGTERM: ended with status 0 within
#   a second, in each of the three modes;
# - the program killed with SIGKILL: its watcher takes the folder away;
# - TMPDIR empty, missing and relative: the folder goes in the system's
#   temporary directory, by an absolute path, and no runtime-<user> folder
#   is made anywhere;
# - weston killed under the Wayland window and --fullscreen (left out, with
#   a note, where weston is not installed).
# Skipped (77) where Xvfb is missing.
# Usage: exit_paths.sh path/to/dedurovaz
set -uo pipefail

program=$(realpath "${1:?usage: exit_paths.sh path/to/dedurovaz}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/xvfb.sh"
need_tools "xvfb, imagemagick, procps" Xvfb convert import pgrep
# In a sanitizer build: what is not freed when a library calls exit() is
# not a leak of the program's, and is not looked for.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
xvfb_session

system_temporary=/tmp
user=$(id -un)
runs=0

# Starts the program with no XDG_RUNTIME_DIR, TMPDIR as given ("-" leaves it
# unset), in a current folder of the run's own: start_isolated TMPDIR ARG...
start_isolated() {
  local tmpdir=$1
  shift
  runs=$((runs + 1))
  run_folder=$work/run-$runs
  mkdir -p "$run_folder/cwd" "$run_folder/tmp"
  [ "$tmpdir" = "=own" ] && tmpdir=$run_folder/tmp
  # Emptied before the start, so that no wait reads the last run's log.
  : >"$work/program.log"
  if [ "$tmpdir" = - ]; then
    (cd "$run_folder/cwd" && exec env -u XDG_RUNTIME_DIR -u TMPDIR "$program" "$@") >"$work/program.log" 2>&1 &
  else
    (cd "$run_folder/cwd" && exec env -u XDG_RUNTIME_DIR TMPDIR="$tmpdir" "$program" "$@") >"$work/program.log" 2>&1 &
  fi
  program_pid=$!
  runtime_before=$(ls -d "$system_temporary/runtime-$user" 2>/dev/null)
}

# Sets watcher, runtime_folder and children (every process the program has
# started) once the watcher shows the folder it watches.
find_watcher() {
  local descriptor
  watcher=$(pgrep -P "$program_pid" -x dedurovaz-watch | head -n1)
  [ -n "$watcher" ] || return 1
  runtime_folder=
  for descriptor in /proc/"$watcher"/fd/*; do
    case $(readlink "$descriptor") in
      */.dedurovaz-runtime-*) runtime_folder=$(readlink "$descriptor") ;;
    esac
  done
  children=$(pgrep -P "$program_pid" | tr '\n' ' ')
  [ -n "$runtime_folder" ]
}

# Something other than black on the whole screen: the program has drawn.
screen_drawn() {
  import -window root "$work/screen.png" 2>/dev/null || return 1
  [ "$(convert "$work/screen.png" -format '%[fx:mean>0]' info:)" = 1 ]
}

# Waits for the watcher and for the program to have drawn (X).
await_drawn() { # label
  wait_for 100 find_watcher || fail "$1: the program made no watched runtime folder: $(cat "$work/program.log")"
  wait_for 100 screen_drawn || fail "$1: the program drew nothing: $(cat "$work/program.log")"
}

# After the end: no folder, nothing in the run's temporary directory or
# current folder, no runtime-<user> folder made, no process left.
expect_nothing_left() { # label
  local label=$1 pid
  for pid in $children; do
    wait_for 20 none_running "$pid" || fail "$label: process $pid ($(cat /proc/"$pid"/comm 2>/dev/null)) outlived the program"
  done
  [ ! -e "$runtime_folder" ] || fail "$label: the runtime folder $runtime_folder was left: $(ls -A "$runtime_folder")"
  [ -z "$(ls -A "$run_folder/tmp" "$run_folder/cwd" | grep -v ':$' | grep -v '^$')" ] ||
    fail "$label: left in the temporary or the current folder: $(ls -AR "$run_folder")"
  if [ -z "$runtime_before" ] && [ -e "$system_temporary/runtime-$user" ]; then
    rm -rf "${system_temporary:?}/runtime-$user"
    fail "$label: Qt made $system_temporary/runtime-$user"
  fi
}

# Qt's platform plugin ends the program with status 1 when its connection
# breaks; a write to the broken connection may raise SIGPIPE first, which
# ends it as a termination signal does, with status 0. Either, promptly.
ended_by_the_display() { # label
  case $program_status in
    0 | 1) ;;
    *) fail "$1: status $program_status: $(grep -v '^\[' "$work/program.log" | tail -n 5)" ;;
  esac
}

echo "--- the X server killed under the program"
for mode in window --root --fullscreen; do
  label="X server killed, $mode"
  start_xvfb
  arguments=()
  [ "$mode" = window ] || arguments=("$mode")
  start_isolated =own "${arguments[@]}"
  await_drawn "$label"
  kill -KILL "$xvfb_pid"
  await_program 5
  ended_by_the_display "$label"
  expect_nothing_left "$label"
  echo "ok   $label: status $program_status after ${program_waited_ms} ms, nothing left"
done

echo "--- the X server stopped, then SIGTERM"
for mode in window --root --fullscreen; do
  label="X server stopped, SIGTERM, $mode"
  start_xvfb
  arguments=()
  [ "$mode" = window ] || arguments=("$mode")
  start_isolated =own "${arguments[@]}"
  await_drawn "$label"
  kill -STOP "$xvfb_pid"
  kill -TERM "$program_pid"
  await_program 1.0 || fail "$label: status $program_status after $program_waited_ms ms: $(cat "$work/program.log")"
  kill -CONT "$xvfb_pid"
  kill "$xvfb_pid"
  expect_nothing_left "$label"
  echo "ok   $label: status 0 after ${program_waited_ms} ms, nothing left"
done

echo "--- SIGKILL, and unusable temporary directories"
start_xvfb
start_isolated =own
await_drawn "SIGKILL"
kill -KILL "$program_pid"
await_program 2
[ "$program_status" = 137 ] || fail "SIGKILL: status $program_status"
wait_for 20 none_running "$watcher" || fail "SIGKILL: the watcher did not end"
expect_nothing_left "SIGKILL"
echo "ok   SIGKILL: the watcher took the folder away, nothing left"

for tmpdir in "" "$work/missing" relative-temporary -; do
  label="TMPDIR '${tmpdir}'"
  [ "$tmpdir" = - ] && label="TMPDIR unset"
  start_isolated "$tmpdir"
  await_drawn "$label"
  case $runtime_folder in
    "$system_temporary"/.dedurovaz-runtime-*) ;;
    *) fail "$label: the runtime folder is $runtime_folder" ;;
  esac
  kill -TERM "$program_pid"
  await_program 2 || fail "$label: status $program_status: $(cat "$work/program.log")"
  expect_nothing_left "$label"
  echo "ok   $label: the folder was $runtime_folder, status 0, nothing left"
done

echo "--- the Wayland compositor killed under the program"
if ! command -v weston >/dev/null 2>&1; then
  echo "not tried: weston is not installed (package weston)"
  echo "PASS"
  exit 0
fi
unset DISPLAY
export QT_QPA_PLATFORM=wayland
for mode in window --fullscreen; do
  label="weston killed, $mode"
  compositor_runtime=$work/weston-runtime-$mode
  mkdir -m 0700 "$compositor_runtime"
  XDG_RUNTIME_DIR=$compositor_runtime start_helper weston --backend=headless-backend.so --use-pixman \
    --width=1024 --height=768 --socket=wayland-test --idle-time=0
  compositor=${helper_pids[-1]}
  wait_for 100 test -S "$compositor_runtime/wayland-test" || fail "weston did not start: $(cat "$helper_log")"
  # An absolute WAYLAND_DISPLAY needs no XDG_RUNTIME_DIR; the protocol log
  # shows the program's first frames.
  arguments=()
  [ "$mode" = window ] || arguments=("$mode")
  WAYLAND_DISPLAY=$compositor_runtime/wayland-test WAYLAND_DEBUG=client start_isolated =own "${arguments[@]}"
  wait_for 100 find_watcher || fail "$label: the program made no watched runtime folder: $(tail -n 5 "$work/program.log")"
  wait_for 100 grep -q 'wl_surface@[0-9]*\.commit' "$work/program.log" ||
    fail "$label: the program showed nothing: $(tail -n 5 "$work/program.log")"
  kill -KILL "$compositor"
  await_program 5
  ended_by_the_display "$label"
  expect_nothing_left "$label"
  echo "ok   $label: status $program_status after ${program_waited_ms} ms, nothing left"
done
echo "PASS"
