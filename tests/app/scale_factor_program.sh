#!/usr/bin/env bash
# The real program under a real X server with scale factors it cannot draw
# at: each is mended with one line on standard error before Qt reads it,
# the window still shows its title, the full-screen show draws its figures
# at the smallest scale without holding much more memory than at scale 1,
# and SIGTERM ends every one of them with status 0.
# Usage: scale_factor_program.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: scale_factor_program.sh path/to/dedurovaz}
source "$(dirname "$0")/../../scripts/xvfb.sh"
need_tools "xdotool, imagemagick" Xvfb xdotool import convert

xvfb_session
start_xvfb

# Pixels of the window that are not the surface's dark purple: its title
# and panel, or the show's figures.
drawn() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$work/shown.png" 2>/dev/null || return 1
  convert "$work/shown.png" -fill black -opaque "rgb(64,0,64)" -fill white +opaque black \
    -format '%[fx:mean*w*h]' info: | cut -d. -f1
}
drawn_at_least() {
  local count
  count=$(drawn) || return 1
  [ "${count:-0}" -ge "$1" ]
}
resident_kb() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$program_pid/status"
}

# scale WARNING-PATTERN [ARGUMENT...]: starts the program at that scale,
# checks the line it says (none for an empty pattern) and that it draws.
start_at() {
  local scale=$1 pattern=$2
  shift 2
  start_program env QT_SCALE_FACTOR="$scale" "$program" "$@"
  find_window
  wait_for 100 drawn_at_least 200 || fail "QT_SCALE_FACTOR=$scale: nothing drawn: $(drawn) pixels"
  if [ -n "$pattern" ]; then
    [ "$(grep -c 'QT_SCALE_FACTOR' "$work/program.log")" -eq 1 ] && grep -q -- "$pattern" "$work/program.log" ||
      fail "QT_SCALE_FACTOR=$scale: not the one line '$pattern': $(cat "$work/program.log")"
  elif grep -q 'QT_SCALE_FACTOR' "$work/program.log"; then
    fail "QT_SCALE_FACTOR=$scale: a warning for a scale it draws at: $(cat "$work/program.log")"
  fi
}
stop_program() {
  kill -TERM "$program_pid"
  await_program 2 || fail "QT_SCALE_FACTOR=$1: not ended with status 0 within 2 s of SIGTERM: $program_status"
}

for case in "0|not a positive number" "-1|not a positive number" "nan|not a positive number" \
  "inf|not a positive number" "1e9|8 is used" "0.001|0.25 is used" "1.5|"; do
  scale=${case%%|*}
  start_at "$scale" "${case#*|}"
  echo "ok   the window at QT_SCALE_FACTOR=$scale: $(drawn) pixels drawn"
  stop_program "$scale"
done

# The show at the smallest scale against scale 1, side by side.
declare -A resident
for scale in 1 0.001; do
  start_at "$scale" "$([ "$scale" = 1 ] || echo '0.25 is used')" --fullscreen --seed 7
  resident[$scale]=$(resident_kb)
  echo "ok   the show at QT_SCALE_FACTOR=$scale: $(drawn) pixels drawn, ${resident[$scale]} kB resident"
  stop_program "$scale"
done
[ "${resident[0.001]}" -le $((resident[1] * 3 / 2)) ] ||
  fail "the show at 0.001 holds ${resident[0.001]} kB, more than half as much again as at scale 1 (${resident[1]} kB)"
echo PASS
