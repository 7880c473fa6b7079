#!/usr/bin/env bash
# The show under the real saver daemon (Debian's xscreensaver) on a private
# X server with two monitors side by side (RandR monitors on one screen):
# with the README's `dedurovaz --root` (by its path) as its only program,
# activating the saver starts one program for each monitor, both show our
# figures moving, and their pictures differ; deactivating it ends our
# programs (within 20 s: the daemon acts on a busy machine in its own time). The daemon refuses to run hacks as root, so as root the test runs
# it as an unprivileged user of its own, inside a D-Bus session of its own.
# Usage: xscreensaver.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: xscreensaver.sh path/to/dedurovaz}
program=$(realpath "$program")
source "$(dirname "$0")/host_user.sh"
in_own_bus "$0" "$program"
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (package xvfb), so there is no X server to test under"
  exit 77
fi
source "$(dirname "$0")/../../scripts/xvfb.sh"
for tool in xscreensaver xscreensaver-command import convert compare pgrep xrandr; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (packages xscreensaver, imagemagick, procps, x11-xserver-utils)"
done
source "$(dirname "$0")/pixels.sh"

xvfb_session
make_host_user
host_program "$program"
# The programs, should the daemon leave them running.
pids=()
at_exit '[ ${#pids[@]} -eq 0 ] || kill -KILL "${pids[@]}" 2>/dev/null'

# The daemon's settings: the README's command alone, no fading, no locking.
# The program is named by its path: the daemon looks in its own hack folder
# before PATH, where an installed package's link, or the one that the MATE
# test puts there for its run, would lead to another program.
cat >"$home/.xscreensaver" <<SETTINGS
timeout:	1:00:00
cycle:		0:00:00
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
mode:		one
selected:	0
programs:	"Dedurovaz"  $work/dedurovaz --root              \n
SETTINGS
[ "$(id -u)" -eq 0 ] && chown -R "$host_user:" "$home"

start_xvfb -screen 0 2560x800x24
# Two monitors side by side: the screen's output takes the left half.
xrandr --setmonitor left 1280/340x800/210+0+0 screen >/dev/null &&
  xrandr --setmonitor right 1280/340x800/210+1280+0 none >/dev/null ||
  fail "could not make two RandR monitors: $(xrandr --listmonitors)"

# The daemon and its commands run as the test's user, in a bare environment.
user_command=(env -i "${sanitizer_env[@]}" PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" "${as_user[@]}")
run_as_user() { "${user_command[@]}" "$@"; }
daemon_fail() {
  fail "$*; the daemon's log ends: $(tail -n 30 "$daemon_log")"
}

# Whether a process still runs: one that has ended but whose parent (the
# daemon's, gone with it) has not been reaped yet is a zombie, not running.
running() { local state; state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state:0:1}" != Z ]; }

daemon_log=$work/helper-${#helper_pids[@]}.log
# Started without a shell between, so that the helper's pid is the daemon's.
daemon_start=$(date +%s%N)
start_helper "${user_command[@]}" xscreensaver -no-splash -verbose
daemon_pid=${helper_pids[-1]}
# The daemon answers once it has its window on the display, in a fraction
# of a second; a busy machine gets twenty, and a daemon that has ended (it
# says nothing when it cannot open the display) is not waited for.
answers() { run_as_user xscreensaver-command -version >"$work/command.log" 2>&1; }
answers_or_ended() { answers || ! running "$daemon_pid"; }
wait_for 200 answers_or_ended
if ! answers; then
  if ! running "$daemon_pid"; then
    wait "$daemon_pid"
    daemon_fail "the daemon ended, with status $?, before it answered"
  fi
  daemon_fail "the daemon did not answer in 20 s (xscreensaver-command said: $(cat "$work/command.log"))"
fi
echo "the daemon answered after $((($(date +%s%N) - daemon_start) / 1000000)) ms"

[ -z "$(host_program_pids)" ] || fail "the program runs before the saver is activated"

run_as_user xscreensaver-command -activate >/dev/null || daemon_fail "xscreensaver-command -activate failed"
started() { pids=($(host_program_pids)) && [ ${#pids[@]} -ge 2 ]; }
wait_for 300 started || daemon_fail "activating the saver did not start a program on each monitor in 30 s (${#pids[@]} started)"
echo "activated: the daemon runs the program as pids ${pids[*]}"

# The figures on each monitor, and moving.
halves() { # image
  convert "$1" -crop 1280x800+0+0 +repage "${1%.png}-left.png" &&
    convert "$1" -crop 1280x800+1280+0 +repage "${1%.png}-right.png"
}
covered() {
  import -window root "$work/a.png" 2>/dev/null && halves "$work/a.png" || return 1
  left=$(pixels_of_colour "$work/a-left.png" "64,0,64")
  right=$(pixels_of_colour "$work/a-right.png" "64,0,64")
  [ "$left" -gt 500000 ] && [ "$right" -gt 500000 ]
}
wait_for 300 covered || daemon_fail "the monitors do not both show the program's surface (left $left, right $right pixels of it)"
# Moving: a later picture differs on both monitors; a busy machine may
# draw no frame for a while, so later pictures are taken for up to 10 s.
moved() {
  sleep 0.3
  import -window root "$work/b.png" 2>/dev/null && halves "$work/b.png" || return 1
  left_changed=$(changed_pixels "$work/a-left.png" "$work/b-left.png")
  right_changed=$(changed_pixels "$work/a-right.png" "$work/b-right.png")
  [ "${left_changed:-0}" -gt 500 ] && [ "${right_changed:-0}" -gt 500 ]
}
moved_at=$(date +%s%N)
wait_for 30 moved
echo "pictures $((($(date +%s%N) - moved_at) / 1000000)) ms apart"
for side in left right; do
  figures=$(pixels_of_other_colours "$work/b-$side.png" "64,0,64")
  changed_name=${side}_changed
  changed=${!changed_name}
  echo "the $side monitor: figure pixels $figures, pixels changed $changed"
  [ "$figures" -gt 1000 ] || fail "no figures on the $side monitor"
  [ "${changed:-0}" -gt 500 ] || fail "the figures on the $side monitor do not move"
done
read -r differing union < <(figure_pixels_differing "$work/b-left.png" "$work/b-right.png" "64,0,64")
echo "the two monitors: $differing of $union figure pixels differ"
[ $((differing * 2)) -gt "$union" ] || fail "the two monitors show the same picture"

start=$(date +%s%N)
run_as_user xscreensaver-command -deactivate >/dev/null || daemon_fail "xscreensaver-command -deactivate failed"
# The program ends within a tenth of a second of the daemon's signal; the
# daemon itself may be slow to act on a busy machine.
for pid in "${pids[@]}"; do
  for _ in $(seq 400); do
    running "$pid" || break
    sleep 0.05
  done
  running "$pid" && daemon_fail "the program $pid was still running 20 s after the saver was deactivated"
done
pids=()
echo "deactivated: the programs ended within $((($(date +%s%N) - start) / 1000000)) ms"
if grep -q "dedurovaz.*\(crashed\|signal\|exited with status [1-9]\)" "$daemon_log"; then
  daemon_fail "the daemon reports that the program failed"
fi
echo "PASS"
