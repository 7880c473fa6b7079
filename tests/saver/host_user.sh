# Sourced by the tests that run the program under a real saver host, after
# scripts/xvfb.sh's xvfb_session. Hosts refuse to run savers as root, so as
# root the host runs as an unprivileged user made for this run alone, with a
# name no other run takes, removed at exit; as any other user, as that user.
#
#   make_host_user      sets host_user, home (a home of its own under $work)
#                       and as_user (the command prefix that becomes the
#                       user; empty when not root), and sanitizer_env: the
#                       sanitizers' options of this run as NAME=VALUE words,
#                       for commands started in a bare environment (env -i),
#                       with their suppression files copied where the user
#                       can read them.
#   host_program PROGRAM
#                       copies the program where the user can run it, sets
#                       saver_program to its path.
#   host_program_pids   prints the process ids of that copy, whatever
#                       command line a host gave it, one a line.
#   start_user_bus      starts a D-Bus session bus of the user's own (a bus
#                       refuses clients of another user) and sets user_bus to
#                       its address.
#   in_own_bus SCRIPT ARGUMENT...
#                       unless already inside, runs the script again inside a
#                       D-Bus session of its own (dbus-run-session) and ends
#                       with its status.

in_own_bus() {
  [ -n "${DEDUROVAZ_OWN_BUS:-}" ] && return 0
  command -v dbus-run-session >/dev/null 2>&1 || { echo "FAIL: dbus-run-session is missing (package dbus)"; exit 1; }
  DEDUROVAZ_OWN_BUS=1 exec dbus-run-session -- "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
}

make_host_user() {
  home=$work/home
  mkdir -p "$home"
  chmod 755 "$work"
  local name value copy
  sanitizer_env=()
  for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    value=${!name:-}
    [ -n "$value" ] || continue
    if [[ $value =~ suppressions=([^: ]+) ]] && [ -r "${BASH_REMATCH[1]}" ]; then
      copy=$work/$name.supp
      cp "${BASH_REMATCH[1]}" "$copy" && chmod 644 "$copy"
      value=${value/"${BASH_REMATCH[1]}"/$copy}
    fi
    sanitizer_env+=("$name=$value")
  done
  as_user=()
  host_user=$(id -un)
  [ "$(id -u)" -eq 0 ] || return 0
  # At most 32 characters; the process id and a random number keep two
  # runs on one machine apart.
  host_user=dzsaver-$$-$RANDOM
  useradd --system --no-create-home --home-dir "$home" --shell /usr/sbin/nologin "$host_user" ||
    fail "could not create the user $host_user"
  # Runs after the processes have ended.
  at_exit 'userdel "$host_user" 2>/dev/null'
  chown -R "$host_user:" "$home"
  as_user=(setpriv --reuid="$host_user" --regid="$host_user" --init-groups --)
}

host_program() {
  cp "$1" "$work/dedurovaz"
  chmod 755 "$work/dedurovaz"
  saver_program=$work/dedurovaz
}

start_user_bus() {
  user_bus=unix:path=$home/.bus
  start_helper "${as_user[@]}" dbus-daemon --session --nofork --nopidfile --address="$user_bus"
  wait_for 100 test -S "$home/.bus" || fail "the user's D-Bus session bus did not start: $(cat "$helper_log")"
}

host_program_pids() {
  local pid
  for pid in $(pgrep -x dedurovaz); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$saver_program" ] && echo "$pid"
  done
  return 0
}
