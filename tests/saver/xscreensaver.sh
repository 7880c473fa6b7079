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
for tool in xscreensaver xscreensaver-command import convert compare pgrep; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (packages xscreensaver, imagemagick, procps)"; exit 1; }
done

user=dedurovaz-saver-test
created_user=
work=$(mktemp -d)
xvfb_pid=
daemon_pid=
pid=
cleanup() {
  [ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null
  wait "$daemon_pid" 2>/dev/null
  # The program, if the daemon left it running.
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  [ -n "$created_user" ] && userdel "$user" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [ -s "$work/home/daemon.log" ] && echo "the daemon's log (its end):" && tail -n 30 "$work/home/daemon.log"
  exit 1
}

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
      fail "could not create the user $user"
    created_user=yes
  fi
  as_user=(setpriv --reuid="$user" --regid="$user" --init-groups --)
fi

# The program where the test's user can run it, and a home of its own with
# the daemon's settings: our program alone, no fading, no locking.
mkdir -p "$work/home"
cp "$program" "$work/dedurovaz"
cat >"$work/home/.xscreensaver" <<SETTINGS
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
[ "$(id -u)" -eq 0 ] && chown -R "$user:" "$work/home"

source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

run_as_user() { env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$DISPLAY" "${as_user[@]}" "$@"; }

run_as_user xscreensaver -no-splash -verbose >"$work/home/daemon.log" 2>&1 &
daemon_pid=$!
for _ in $(seq 50); do
  run_as_user xscreensaver-command -version >/dev/null 2>&1 && break
  sleep 0.1
done
run_as_user xscreensaver-command -version >/dev/null 2>&1 || fail "the daemon did not come up"

our_pid() { pgrep -f "^$work/dedurovaz --root" | head -n1; }
# Whether a process still runs: one that has ended but whose parent (the
# daemon's, gone with it) has not been reaped yet is a zombie, not running.
running() { local state; state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state:0:1}" != Z ]; }
[ -z "$(our_pid)" ] || fail "the program runs before the saver is activated"

run_as_user xscreensaver-command -activate >/dev/null || fail "xscreensaver-command -activate failed"
pid=
for _ in $(seq 50); do
  pid=$(our_pid)
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || fail "activating the saver did not start the program"
echo "activated: the daemon runs the program as pid $pid"

# The figures on the screen, and moving.
shown=0
for _ in $(seq 30); do
  import -window root "$work/a.png" 2>/dev/null
  shown=$(convert "$work/a.png" -format %c histogram:info: |
    awk '{ gsub(/ /, "", $2) } $2 == "(64,0,64)" { sum += $1 } END { print sum + 0 }')
  [ "$shown" -gt 500000 ] && break
  sleep 0.1
done
[ "$shown" -gt 500000 ] || fail "the screen does not show the program's surface ($shown pixels of it)"
sleep 0.3
import -window root "$work/b.png" 2>/dev/null
figures=$(convert "$work/b.png" -format %c histogram:info: |
  awk '{ gsub(/ /, "", $2) } $2 != "(64,0,64)" { sum += $1 } END { print sum + 0 }')
changed=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | cut -d' ' -f1)
echo "on the screen: surface pixels $shown, figure pixels $figures, pixels changed in 0.3 s $changed"
[ "$figures" -gt 1000 ] || fail "no figures on the screen"
[ "${changed:-0}" -gt 1000 ] || fail "the figures on the screen do not move"

start=$(date +%s%N)
run_as_user xscreensaver-command -deactivate >/dev/null || fail "xscreensaver-command -deactivate failed"
ended=
for _ in $(seq 40); do
  if ! running "$pid"; then
    ended=yes
    break
  fi
  sleep 0.05
done
[ -n "$ended" ] || fail "the program was still running 2 s after the saver was deactivated"
pid=
echo "deactivated: the program ended within $((($(date +%s%N) - start) / 1000000)) ms"
if grep -q "dedurovaz.*\(crashed\|signal\|exited with status [1-9]\)" "$work/home/daemon.log"; then
  fail "the daemon reports that the program failed"
fi
echo "PASS"
