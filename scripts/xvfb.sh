# Sourced by the scripts that run the program under a private X server:
#
#   xvfb_session        makes the scratch directory $work, starts a D-Bus
#                       session bus of the test's own (DBUS_SESSION_BUS_ADDRESS
#                       is exported), so that neither a bus of the machine's
#                       nor the lack of one changes what the program does,
#                       and arranges the clean-up at exit: the program, the
#                       helpers, Xvfb and the bus are ended and waited for
#                       (killed when they have not ended two seconds after
#                       SIGTERM), the steps given to at_exit run, and $work
#                       goes.
#   at_exit COMMAND     one more clean-up step, run after the processes end.
#   start_xvfb [ARGUMENT...]
#                       starts Xvfb on a display nobody uses, with the
#                       arguments given besides (-extension MIT-SHM), and
#                       exports DISPLAY and QT_QPA_PLATFORM for the program;
#                       fails, with Xvfb's log, when the server does not
#                       come up. The server never resets: by default it
#                       does so each time its last client leaves, and a
#                       client connecting just then is turned away (under
#                       load, 20 of 1,500 connections while another client
#                       came and went).
#   start_helper CMD... starts a helper (a window manager, a bus, a file
#                       system) in the background, its output in helper_log
#                       ($work/helper-N.log); it is ended at exit.
#   start_program PROGRAM [ARGUMENT...]
#                       starts the program, its output in $work/program.log
#                       (emptied before it starts), and sets program_pid.
#   find_window         waits up to 20 s for the program's window and sets
#                       window to its id; fails when none shows.
#   await_program SECONDS
#                       waits at most that long (tenths allowed: 0.5) for
#                       the program to end and sets program_status to its
#                       exit status, or to "running", and program_waited_ms
#                       to the time it waited; true only when it ended with
#                       status 0.
#   wait_for TENTHS COMMAND...
#                       true once the command is, within that many tenths
#                       of a second.
#   count_colour X Y WIDTH HEIGHT R,G,B
#                       prints how many pixels of that part of the screen
#                       have that colour.
#   window_colour R,G,B prints how many pixels of the program's window (at
#                       its place and size now) have that colour.
#   find_atspi_tools    finds the AT-SPI bus launcher and a Python with
#                       pyatspi, for a test that reads the accessibility
#                       tree: sets atspi_launcher and atspi_python, or says
#                       in atspi_missing what is missing and fails.
#   need_tools PACKAGES TOOL...
#                       skips the test (status 77) when Xvfb is not
#                       installed, and fails naming the packages when
#                       another of the tools is missing.
#   fail MESSAGE        says FAIL and exits with status 1.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

need_tools() {
  local packages=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 && continue
    if [ "$tool" = Xvfb ]; then
      echo "SKIP: Xvfb is not installed (package xvfb), so there is no X server to test under"
      exit 77
    fi
    fail "$tool is missing (packages $packages)"
  done
}

xvfb_session() {
  work=$(mktemp -d)
  xvfb_pid=
  program_pid=
  helper_pids=()
  exit_steps=()
  bus_pid=
  trap xvfb_cleanup EXIT
  command -v dbus-daemon >/dev/null 2>&1 || fail "dbus-daemon is missing (package dbus)"
  dbus-daemon --session --nofork --nopidfile --print-address=5 5>"$work/bus-address" >"$work/bus.log" 2>&1 &
  bus_pid=$!
  wait_for 100 test -s "$work/bus-address" || fail "the session bus did not start: $(cat "$work/bus.log")"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus-address")
  export DBUS_SESSION_BUS_ADDRESS
}

at_exit() {
  exit_steps+=("$1")
}

xvfb_cleanup() {
  local step
  local pids=($program_pid "${helper_pids[@]}" $xvfb_pid $bus_pid)
  if [ ${#pids[@]} -gt 0 ]; then
    kill "${pids[@]}" 2>/dev/null || true
    # A read stalled on a file system can hold off SIGTERM, in the reader
    # and in the file system's own thread: what still runs is killed.
    wait_for 20 none_running "${pids[@]}" || kill -KILL "${pids[@]}" 2>/dev/null || true
  fi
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
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset "$@" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for 100 test -s "$work/display" || true
  exec 3>&-
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
}

start_helper() {
  helper_log=$work/helper-${#helper_pids[@]}.log
  "$@" >"$helper_log" 2>&1 &
  helper_pids+=($!)
}

start_program() {
  # Emptied here, not only in the child: a wait for a line of the new
  # program's log that ran before the child's redirection would find it in
  # the last program's.
  : >"$work/program.log"
  "$@" >"$work/program.log" 2>&1 &
  program_pid=$!
}

find_window() {
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Dedurovaz$' | head -n1) || true
  [ -n "$window" ] || fail "no window named Dedurovaz appeared: $(cat "$work/program.log")"
}

await_program() {
  local start tenths
  tenths=$(awk -v seconds="$1" 'BEGIN { printf "%d", seconds * 10 + 0.5 }')
  start=$(date +%s%N)
  wait_for "$tenths" none_running "$program_pid" || true
  program_waited_ms=$((($(date +%s%N) - start) / 1000000))
  if kill -0 "$program_pid" 2>/dev/null; then
    program_status=running
    return 1
  fi
  program_status=0
  wait "$program_pid" || program_status=$?
  program_pid=
  [ "$program_status" -eq 0 ]
}

wait_for() {
  local tenths=$1
  shift
  until "$@"; do
    [ "$tenths" -gt 0 ] || return 1
    tenths=$((tenths - 1))
    sleep 0.1
  done
}

none_running() {
  ! kill -0 "$@" 2>/dev/null
}

count_colour() {
  import -window root -crop "$3x$4+$1+$2" +repage "$work/part.png" || return 1
  convert "$work/part.png" -fill black +opaque "rgb($5)" -fill white -opaque "rgb($5)" \
    -format '%[fx:mean*w*h]' info: | cut -d. -f1
}

window_colour() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  count_colour "$X" "$Y" "$WIDTH" "$HEIGHT" "$1"
}

# Unless already inside, runs the script again with the given arguments
# inside a D-Bus session of its own, with the AT-SPI bus launcher and a
# Python that has pyatspi named in DEDUROVAZ_ATSPI_LAUNCHER and
# DEDUROVAZ_ATSPI_PYTHON. Skips (77) where Xvfb, xdotool, D-Bus or the
# AT-SPI tools are missing.
in_atspi_session() { # script argument...
  [ -n "${DEDUROVAZ_ATSPI_SESSION:-}" ] && return 0
  local missing=
  command -v Xvfb >/dev/null 2>&1 || missing="Xvfb is not installed (package xvfb)"
  command -v xdotool >/dev/null 2>&1 || missing=${missing:-"xdotool is not installed"}
  command -v dbus-run-session >/dev/null 2>&1 || missing=${missing:-"dbus-run-session is not installed (package dbus)"}
  [ -n "$missing" ] || find_atspi_tools || missing=$atspi_missing
  if [ -n "$missing" ]; then
    echo "SKIP: $missing"
    exit 77
  fi
  DEDUROVAZ_ATSPI_SESSION=1 DEDUROVAZ_ATSPI_LAUNCHER=$atspi_launcher DEDUROVAZ_ATSPI_PYTHON=$atspi_python \
    exec dbus-run-session -- "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
}

find_atspi_tools() {
  local candidate
  atspi_launcher=
  atspi_python=
  for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && atspi_launcher=$candidate && break
  done
  if [ -z "$atspi_launcher" ]; then
    atspi_missing="the AT-SPI bus launcher is missing (package at-spi2-core)"
    return 1
  fi
  for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import pyatspi' >/dev/null 2>&1; then
      atspi_python=$candidate
      return 0
    fi
  done
  atspi_missing="Python's pyatspi is missing (package python3-pyatspi)"
  return 1
}
