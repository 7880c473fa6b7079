# Sourced by the scripts that run the program under a private X server.
# start_xvfb DIR starts Xvfb on a display nobody uses (Xvfb writes the one
# it took to the file descriptor given with -displayfd), sets xvfb_pid, and
# exports DISPLAY and QT_QPA_PLATFORM for the program. Returns 1, with
# Xvfb's log in DIR/xvfb.log, when the server did not come up.
start_xvfb() {
  local work=$1
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  exec 3>&-
  [ -s "$work/display" ] || return 1
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
}
