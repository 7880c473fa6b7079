#!/usr/bin/env bash
# The show under MATE's screensaver on a private X server, found through
# what the build installs: the tree is installed into a scratch prefix whose
# share folder the daemon reads (XDG_DATA_DIRS), so the theme it lists and
# runs is our installed theme file, with its command `dedurovaz --root`. The
# daemon runs a theme's program only from its fixed engine folders, never
# from PATH or a prefix of ours, so the test puts a link
# /usr/libexec/xscreensaver/dedurovaz to the installed program there for
# the run (which needs root) and takes it away after; it skips where it
# cannot. Activating the saver draws our figures, moving; deactivating it
# ends the program. The daemon runs as an unprivileged user of the test's
# own, with a D-Bus session bus of that user's own, and its settings made
# with the README's gsettings commands, kept in a key file of the user's
# home.
# Usage: mate_screensaver.sh path/to/dedurovaz build-directory
set -uo pipefail

program=${1:?usage: mate_screensaver.sh path/to/dedurovaz build-directory}
build_dir=$(realpath "${2:?usage: mate_screensaver.sh path/to/dedurovaz build-directory}")
here=$(cd "$(dirname "$0")" && pwd)
for tool in mate-screensaver mate-screensaver-command; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (package mate-screensaver)"
    exit 77
  fi
done
engine_folder=/usr/libexec/xscreensaver
link=$engine_folder/dedurovaz
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: MATE's screensaver runs programs only from $engine_folder, where only root can put ours for the test"
  exit 77
fi
if [ -e "$link" ] || [ -L "$link" ]; then
  echo "SKIP: $link is there already (an installed package, or another run of this test), and the test leaves it alone"
  exit 77
fi
source "$here/host_user.sh"
in_own_bus "$0" "$program" "$build_dir"
source "$here/../../scripts/xvfb.sh"
need_tools "xvfb imagemagick dbus procps libglib2.0-bin" Xvfb import convert compare dbus-daemon pgrep gsettings
source "$here/pixels.sh"
xvfb_session
make_host_user

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null || fail "cmake --install into the scratch prefix failed"
chmod -R a+rX "$prefix"
theme=$prefix/share/applications/screensavers/dedurovaz.desktop
[ -s "$theme" ] || fail "the installation has no theme file"
grep -qx 'Exec=dedurovaz --root' "$theme" || fail "the theme's command is not 'dedurovaz --root': $(grep Exec "$theme")"
mkdir -p "$engine_folder"
# Made only if nothing is there, and taken away only if it is still ours.
ln -s "$prefix/bin/dedurovaz" "$link" || fail "could not put the link $link"
at_exit '[ "$(readlink "$link")" = "$prefix/bin/dedurovaz" ] && rm -f "$link"'
saver_program=$prefix/bin/dedurovaz

chown -R "$host_user:" "$home"

start_xvfb
start_user_bus
user_command=(env -i "${sanitizer_env[@]}" PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" DBUS_SESSION_BUS_ADDRESS="$user_bus"
  XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_CURRENT_DESKTOP=MATE GSETTINGS_BACKEND=keyfile "${as_user[@]}")
# The daemon's settings, in a key file of the user's home: the README's two
# commands, our theme alone, and no locking and no idle activation here.
for setting in "mode single" "themes ['screensavers-dedurovaz']" "lock-enabled false" "idle-activation-enabled false"; do
  read -r key value <<<"$setting"
  "${user_command[@]}" gsettings set org.mate.screensaver "$key" "$value" || fail "gsettings could not set $key"
done
start_helper "${user_command[@]}" mate-screensaver --no-daemon --debug
daemon_log=$helper_log
daemon_fail() { fail "$*; the daemon's log ends: $(grep -v '^$' "$daemon_log" | tail -n 15)"; }
answers() { "${user_command[@]}" mate-screensaver-command --query >/dev/null 2>&1; }
wait_for 200 answers || daemon_fail "the daemon did not answer in 20 s"
[ -z "$(host_program_pids)" ] || fail "the program runs before the saver is activated"

"${user_command[@]}" mate-screensaver-command --activate >/dev/null || daemon_fail "mate-screensaver-command --activate failed"
started() { pids=($(host_program_pids)) && [ ${#pids[@]} -ge 1 ]; }
wait_for 100 started || daemon_fail "activating the saver did not start the installed program in 10 s"
grep -q "Setting command for job: 'dedurovaz --root'" "$daemon_log" || daemon_fail "the daemon did not take the theme's command"
echo "activated: the daemon runs the installed program as pid ${pids[*]}"
root_shows_moving_figures 500000 daemon_fail

start=$(date +%s%N)
"${user_command[@]}" mate-screensaver-command --deactivate >/dev/null || daemon_fail "mate-screensaver-command --deactivate failed"
ended() { [ -z "$(host_program_pids)" ]; }
wait_for 50 ended || daemon_fail "the program was still running 5 s after the saver was deactivated"
echo "deactivated: the program ended within $((($(date +%s%N) - start) / 1000000)) ms"
echo "PASS"
