# Sourced by the scripts that run the program under a private X server:
#
#   xvfb_session        makes the scratch directory $work and arranges the
#                       clean-up at exit: the program, the helpers and Xvfb
#                       are ended and waited for, the steps given to at_exit
#                       run, and $work goes.
#   at_exit COMMAND     one more clean-up step, run after the processes end.
#   start_xvfb          starts Xvfb on a display nobody uses and exports
#                       DISPLAY and QT_QPA_PLATFORM for the program; fails,
#                       with Xvfb's log, when the server does not come up.
#   start_helper CMD... starts a helper (a window manager, a bus) in the
#                       background, its output in $work/helper-N.log; it is
#                       ended at exit.
#   start_program PROGRAM [ARGUMENT...]
#                       starts the program, its output in $work/program.log,
#                       and sets program_pid.
#   find_window         waits up to 20 s for the program's window and sets
#                       window to its id; fails when none shows.
#   await_program SECONDS
#                       waits at most that long (tenths allowed: 0.5) for
#                       the program to end and
#                       sets program_status to its exit status, or to
#                       "running"; true only when it ended with status 0.
#   count_colour X Y WIDTH HEIGHT R,G,B
#                       prints how many pixels of that part of the screen
#                       have that colour.
#   fail MESSAGE        says FAIL and exits with status 1.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

xvfb_session() {
  work=$(mktemp -d)
  xvfb_pid=
  program_pid=
  helper_pids=()
  exit_steps=()
  trap xvfb_cleanup EXIT
}

at_exit() {
  exit_steps+=("$1")
}

xvfb_cleanup() {
  local pid step
  for pid in $program_pid "${helper_pids[@]}" $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  for step in "${exit_steps[@]}"; do
    eval "$step" || true
  done
  rm -rf "$work"
}

start_xvfb() {
  # Xvfb writes the display it took to the file descriptor given with
  # -displayfd.
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  exec 3>&-
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
}

start_helper() {
  "$@" >"$work/helper-${#helper_pids[@]}.log" 2>&1 &
  helper_pids+=($!)
}

start_program() {
  "$@" >"$work/program.log" 2>&1 &
  program_pid=$!
}

find_window() {
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Dedurovaz$' | head -n1) || true
  [ -n "$window" ] || fail "no window named Dedurovaz appeared: $(cat "$work/program.log")"
}

await_program() {
  local tenths
  tenths=$(awk -v seconds="$1" 'BEGIN { printf "%d", seconds * 10 + 0.5 }')
  for _ in $(seq "$tenths"); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$program_pid" 2>/dev/null; then
    program_status=running
    return 1
  fi
  program_status=0
  wait "$program_pid" || program_status=$?
  program_pid=
  [ "$program_status" -eq 0 ]
}

count_colour() {
  import -window root -crop "$3x$4+$1+$2" +repage "$work/part.png" || return 1
  convert "$work/part.png" -fill black +opaque "rgb($5)" -fill white -opaque "rgb($5)" \
    -format '%[fx:mean*w*h]' info: | cut -d. -f1
}
