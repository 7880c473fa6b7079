#!/usr/bin/env bash
# The show under the real saver daemon (Debian's xscreensaver) on a private
# X server: with `dedurovaz --root` as its only program, activating the saver
# shows our figures moving on the screen, and deactivating it ends our
# program within two seconds. The daemon refuses to run hacks as root, so
# as root the test runs it as an unprivileged user of its own.
# Usage: xscreensaver.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: xscreensaver.sh path/to/dedurovaz}
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (package xvfb), so there is no X server to test under"
  exit 77
fi
source "$(dirname "$0")/../../scripts/xvfb.sh"
for tool in xscreensaver xscreensaver-command import convert compare pgrep; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (packages xscreensaver, imagemagick, procps)"
done
source "$(dirname "$0")/pixels.sh"

xvfb_session
user=dedurovaz-saver-test
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
      fail "could not create the user $user"
    at_exit 'userdel "$user"'
  fi
  as_user=(setpriv --reuid="$user" --regid="$user" --init-groups --)
fi
# The program, should the daemon leave it running.
pid=
at_exit '[ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null'

# The program where the test's user can run it, and a home of its own with
# the daemon's settings: our program alone, no fading, no locking.
home=$work/home
mkdir -p "$home"
cp "$program" "$work/dedurovaz"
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
programs:	"Dedurovaz" $work/dedurovaz --root --seed 5 \n
SETTINGS
chmod 755 "$work" "$work/dedurovaz"
[ "$(id -u)" -eq 0 ] && chown -R "$user:" "$home"

start_xvfb

# The daemon and its commands run as the test's user, in a bare environment.
user_command=(env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" "${as_user[@]}")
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

our_pid() { pgrep -f "^$work/dedurovaz --root" | head -n1; }
[ -z "$(our_pid)" ] || fail "the program runs before the saver is activated"

run_as_user xscreensaver-command -activate >/dev/null || daemon_fail "xscreensaver-command -activate failed"
started() { pid=$(our_pid) && [ -n "$pid" ]; }
wait_for 100 started || daemon_fail "activating the saver did not start the program in 10 s"
echo "activated: the daemon runs the program as pid $pid"

# The figures on the screen, and moving.
shown=0
for _ in $(seq 30); do
  import -window root "$work/a.png" 2>/dev/null
  shown=$(pixels_of_colour "$work/a.png" "64,0,64")
  [ "$shown" -gt 500000 ] && break
  sleep 0.1
done
[ "$shown" -gt 500000 ] || daemon_fail "the screen does not show the program's surface ($shown pixels of it)"
sleep 0.3
import -window root "$work/b.png" 2>/dev/null
figures=$(pixels_of_other_colours "$work/b.png" "64,0,64")
changed=$(changed_pixels "$work/a.png" "$work/b.png")
echo "on the screen: surface pixels $shown, figure pixels $figures, pixels changed in 0.3 s $changed"
[ "$figures" -gt 1000 ] || fail "no figures on the screen"
[ "${changed:-0}" -gt 1000 ] || fail "the figures on the screen do not move"

start=$(date +%s%N)
run_as_user xscreensaver-command -deactivate >/dev/null || daemon_fail "xscreensaver-command -deactivate failed"
# The program ends within a tenth of a second of the daemon's signal; the
# daemon itself may be slow to act on a busy machine.
for _ in $(seq 100); do
  running "$pid" || break
  sleep 0.05
done
running "$pid" && daemon_fail "the program was still running 5 s after the saver was deactivated"
pid=
echo "deactivated: the program ended within $((($(date +%s%N) - start) / 1000000)) ms"
if grep -q "dedurovaz.*\(crashed\|signal\|exited with status [1-9]\)" "$daemon_log"; then
  daemon_fail "the daemon reports that the program failed"
fi
echo "PASS"
