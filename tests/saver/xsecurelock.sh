#!/usr/bin/env bash
# The show under xsecurelock on a private X server, through the README's
# two-line saver script in XSECURELOCK_SAVER: locking draws our figures,
# moving, in the locker's saver window, and killing the locker (SIGTERM)
# ends the program with status 0. The locker runs as an unprivileged user of
# the test's own, inside a D-Bus session of its own. The program's status is
# seen through a stand-in `dedurovaz` first on PATH that runs the real one
# and notes how it ended.
# Usage: xsecurelock.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: xsecurelock.sh path/to/dedurovaz}
program=$(realpath "$program")
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v xsecurelock >/dev/null 2>&1; then
  echo "SKIP: xsecurelock is not installed (package xsecurelock)"
  exit 77
fi
source "$here/host_user.sh"
in_own_bus "$0" "$program"
source "$here/../../scripts/xvfb.sh"
need_tools "xvfb imagemagick procps" Xvfb import convert compare pgrep
source "$here/pixels.sh"
xvfb_session
make_host_user
host_program "$program"
saver_program=$work/real/dedurovaz
mkdir -p "$work/real" "$work/bin"
mv "$work/dedurovaz" "$saver_program"
# The stand-in: the locker's SIGTERM reaches both; it waits on until the
# program has ended and writes its status where the test reads it.
cat >"$work/bin/dedurovaz" <<STANDIN
#!/bin/bash
"$saver_program" "\$@" &
child=\$!
# Ignored here only, after the start: the program gets the signal as it is.
trap '' TERM
wait "\$child"
echo \$? >"$home/status"
STANDIN
# The README's script, as written.
cat >"$home/saver_dedurovaz" <<'SCRIPT'
#!/bin/sh
exec dedurovaz --root
SCRIPT
chmod 755 "$work/real" "$work/bin" "$work/bin/dedurovaz" "$home/saver_dedurovaz"
[ "$(id -u)" -eq 0 ] && chown -R "$host_user:" "$home"

start_xvfb
start_helper env -i "${sanitizer_env[@]}" PATH="$work/bin:/usr/bin:/bin" HOME="$home" DISPLAY="$DISPLAY" \
  XSECURELOCK_SAVER="$home/saver_dedurovaz" XSECURELOCK_NO_COMPOSITE=1 "${as_user[@]}" xsecurelock
locker_pid=${helper_pids[-1]}
locker_log=$helper_log
locker_fail() { fail "$*; the locker's log ends: $(tail -n 15 "$locker_log")"; }
started() { pids=($(host_program_pids)) && [ ${#pids[@]} -ge 1 ]; }
wait_for 100 started || locker_fail "locking did not start the program in 10 s"
echo "locked: the saver runs the program as pid ${pids[*]}"
root_shows_moving_figures 500000 locker_fail

start=$(date +%s%N)
kill -TERM "$locker_pid"
noted() { [ -s "$home/status" ]; }
wait_for 50 noted || locker_fail "the program had not ended 5 s after the locker was killed"
status=$(cat "$home/status")
echo "the locker killed: the program ended with status $status within $((($(date +%s%N) - start) / 1000000)) ms"
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "PASS"
