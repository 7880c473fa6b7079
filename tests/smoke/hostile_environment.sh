#!/usr/bin/env bash
# The real program under Xvfb in an environment that gives it too little:
# - as an ordinary user made for the test, with real resource limits:
#   ulimit -u 1 to 4 and ulimit -n 8 to 11 are refused at the start with one
#   line and status 1 (no GLib abort, no wait for ever inside Qt); a soft
#   ulimit -n of 10 under a higher hard limit is raised, and the window
#   shows; with ulimit -u 6 a run starts and SIGTERM ends it within a second;
# - a control group's limit on tasks: too low at the start, refused the same
#   way; set to the count of the program's tasks during a run, so that no
#   thread or process can be made, SIGTERM still ends it with status 0
#   within a second (left out, with a note, where no pids control group can
#   be made);
# - an 8-bit PseudoColor X screen: the window, --fullscreen and --root each
#   end with one clear line and status 1;
# - no session bus on the X display (dbus-launch installed): no bus is
#   started for the program and nothing is written to the home.
# Each time nothing is left: no runtime folder, no process of the program's.
# Skipped (77) without Xvfb, or when not run as root (making the user and
# the control group needs root).
# Usage: hostile_environment.sh path/to/dedurovaz
set -uo pipefail

program=$(realpath "${1:?usage: hostile_environment.sh path/to/dedurovaz}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/xvfb.sh"
need_tools "xvfb, xdotool, util-linux, passwd, procps" Xvfb xdotool setpriv prlimit useradd userdel pgrep
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: making the test's user and control group needs root"
  exit 77
fi
# In a sanitizer build the leak checker needs a thread of its own, which
# these limits do not allow: leaks are not looked for.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
xvfb_session
chmod 0711 "$work"

user=dedurovaz-test-$$
useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin --user-group "$user" ||
  fail "could not make the user $user"
at_exit "userdel $user"
cgroup=
at_exit '[ -z "$cgroup" ] || rmdir "$cgroup"'

# The program as the test's user, with no XDG_RUNTIME_DIR, a temporary
# directory and a home of that user's own: as_user LIMIT... -- ARGUMENT...
as_user() {
  local limits=()
  while [ "$1" != -- ]; do
    limits+=("$1")
    shift
  done
  shift
  runs=$((${runs:-0} + 1))
  home=$work/home-$runs
  temporary=$work/tmp-$runs
  mkdir -p "$home" "$temporary"
  chown "$user:" "$home" "$temporary"
  [ ${#limits[@]} -eq 0 ] || limits=(prlimit "${limits[@]}" --)
  start_program env -u XDG_RUNTIME_DIR HOME="$home" TMPDIR="$temporary" QT_LOGGING_RULES="dedurovaz.*=true" \
    "${cgroup_entry[@]}" setpriv --reuid "$user" --regid "$user" --clear-groups "${limits[@]}" "$program" "$@"
}
cgroup_entry=()

# Nothing of the program's is left: no runtime folder in its temporary
# directory, no process of the test's user.
expect_nothing_left() { # label
  wait_for 20 sh -c "! pgrep -u '$user' >/dev/null" ||
    fail "$1: processes of the program outlived it: $(pgrep -a -u "$user")"
  [ -z "$(ls -A "$temporary")" ] || fail "$1: left in the temporary directory: $(ls -A "$temporary")"
}

# The program ends at once with status 1 and one line that names the
# shortage: expect_refused LABEL PATTERN.
expect_refused() {
  await_program 5
  [ "$program_status" = 1 ] || fail "$1: status $program_status, not 1: $(cat "$work/program.log")"
  local lines
  lines=$(grep -cv '^dedurovaz\.[a-z]*: ' "$work/program.log")
  [ "$lines" = 1 ] && grep -q "$2" "$work/program.log" ||
    fail "$1: $lines lines, not the one line that says '$2': $(head -c 2000 "$work/program.log")"
  expect_nothing_left "$1"
  echo "ok   $1: $(grep -v '^dedurovaz\.[a-z]*: ' "$work/program.log")"
}

# The window shows, a run starts, and SIGTERM ends the program with status
# 0 within a second: expect_ends_on_sigterm LABEL [COMMAND run before the
# signal].
red_pixels() { window_colour "255,128,128"; }
panel_shown() { [ "$(red_pixels)" -gt 1000 ]; }
running() { [ "$(red_pixels)" -eq 0 ]; }
expect_ends_on_sigterm() {
  local label=$1
  shift
  find_window
  wait_for 100 panel_shown || fail "$label: the settings panel did not show: $(cat "$work/program.log")"
  xdotool key alt+c
  wait_for 50 running || fail "$label: Alt+C did not start a run"
  [ $# -eq 0 ] || "$@"
  kill -TERM "$program_pid"
  await_program 1.0 || fail "$label: status $program_status after $program_waited_ms ms: $(cat "$work/program.log")"
  expect_nothing_left "$label"
  echo "ok   $label: status 0 $program_waited_ms ms after SIGTERM"
}

start_xvfb

echo "--- resource limits, as the ordinary user $user"
for processes in 1 2 3 4; do
  as_user --nproc="$processes" -- -platform xcb
  expect_refused "ulimit -u $processes" "cannot start the threads"
done
for descriptors in 8 9 10 11; do
  as_user --nofile="$descriptors" -- -platform xcb
  expect_refused "ulimit -n $descriptors" "too few file descriptors"
done
as_user --nofile=10:4096 -- -platform xcb
expect_ends_on_sigterm "soft ulimit -n 10 under a hard limit of 4096"
as_user --nproc=6 -- -platform xcb
expect_ends_on_sigterm "ulimit -u 6"
grep '^dedurovaz\.' "$work/program.log" | head -n 5

echo "--- a control group's limit on tasks"
for root in /sys/fs/cgroup/pids /sys/fs/cgroup; do
  [ -w "$root" ] && [ -e "$root/cgroup.procs" ] || continue
  if mkdir "$root/dedurovaz-test-$$" 2>/dev/null; then
    cgroup=$root/dedurovaz-test-$$
    [ -e "$cgroup/pids.max" ] && break
    rmdir "$cgroup"
    cgroup=
  fi
done
if [ -z "$cgroup" ]; then
  echo "not tried: no pids control group could be made here"
else
  # The program is put into the group before it is started.
  cgroup_entry=(sh -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$cgroup")
  echo 3 >"$cgroup/pids.max"
  as_user -- -platform xcb
  expect_refused "the control group's limit at 3 tasks" "cannot start the threads"
  echo max >"$cgroup/pids.max"
  at_its_count() {
    cat "$cgroup/pids.current" >"$cgroup/pids.max"
    echo "the control group holds $(cat "$cgroup/pids.current") tasks and may hold no more"
  }
  as_user -- -platform xcb
  expect_ends_on_sigterm "the control group's limit at its count during a run" at_its_count
  cgroup_entry=()
fi

echo "--- an 8-bit PseudoColor screen"
kill "$xvfb_pid"
start_xvfb -screen 0 1024x768x8
for mode in window --fullscreen --root; do
  arguments=()
  [ "$mode" = window ] || arguments=("$mode")
  as_user -- "${arguments[@]}"
  expect_refused "8-bit PseudoColor, $mode" "colour"
done

echo "--- no session bus"
if ! command -v dbus-launch >/dev/null 2>&1; then
  echo "not tried: dbus-launch is not installed (package dbus-x11), so nothing could start a bus"
  echo "PASS"
  exit 0
fi
kill "$xvfb_pid"
start_xvfb
# Processes of a bus started on this display, one "pid command" a line.
# Display numbers are taken again once free, so a bus that some earlier
# client started on an earlier server of the same number is left out.
buses_here() {
  local pid
  for pid in $(pgrep -x 'dbus-daemon|dbus-launch'); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "DISPLAY=$DISPLAY" &&
      echo "$pid $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")"
  done
}
at_exit 'for pid in $(comm -13 <(echo "$buses_before") <(buses_here | sort) | cut -d" " -f1); do kill "$pid"; done'
buses_before=$(buses_here | sort)
unset DBUS_SESSION_BUS_ADDRESS
as_user --
find_window
wait_for 100 panel_shown || fail "no bus: the settings panel did not show: $(cat "$work/program.log")"
kill -TERM "$program_pid"
await_program 2 || fail "no bus: status $program_status: $(cat "$work/program.log")"
started=$(comm -13 <(echo "$buses_before") <(buses_here | sort))
[ -z "$started" ] || fail "no bus: a bus was started for the program: $started"
[ -z "$(ls -A "$home")" ] || fail "no bus: written to the home: $(find "$home" -mindepth 1)"
expect_nothing_left "no bus"
echo "ok   no session bus: none was started, nothing was written to the home"
echo "PASS"
