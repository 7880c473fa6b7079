#!/usr/bin/env bash
# The full-screen show under sway, headless, with two outputs side by side:
# it covers both, with figures on each and a picture of its own on each; it
# ends with status 0 at a key (wtype), a click, or motion of a few pixels
# (a virtual pointer of the test's own, virtual_pointer.py), while the
# pointer's entry into the window and a tremble leave it up. An output
# that comes gets a show of its own; when it goes, the show goes on on the
# others. Fifteen shows ended by SIGTERM at random moments each end with
# status 0. The README's swayidle line starts one show, never a second on
# top, and again at the next idle time. sway runs as an
# unprivileged user of the test's own, inside a D-Bus session of its own,
# with -D noscanout, so that grim captures what a full-screen window shows
# rather than only the background that a scanned-out buffer leaves it.
# Usage: sway.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: sway.sh path/to/dedurovaz}
program=$(realpath "$program")
here=$(cd "$(dirname "$0")" && pwd)
for tool in sway grim wtype swayidle; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (packages sway, grim, wtype, swayidle), so there is no sway session to test under"
    exit 77
  fi
done
source "$here/host_user.sh"
in_own_bus "$0" "$program"
source "$here/../../scripts/xvfb.sh"
source "$here/pixels.sh"
for tool in convert compare python3; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (packages imagemagick, python3)"
done

xvfb_session
# In a sanitizer build, a full unwind lets the leak checker name the
# libraries behind what Qt's Wayland plugin keeps to the end
# (tests/sanitizer/lsan.supp).
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}fast_unwind_on_malloc=0
make_host_user
host_program "$program"
runtime=$work/runtime
mkdir -m 0700 "$runtime"
[ "$(id -u)" -eq 0 ] && chown "$host_user:" "$runtime"
cat >"$work/sway.config" <<'CONFIG'
output HEADLESS-1 mode 800x600 position 0 0 bg #000000 solid_color
output HEADLESS-2 mode 800x600 position 800 0 bg #000000 solid_color
output HEADLESS-3 mode 800x600 position 1600 0 bg #000000 solid_color
default_border none
focus_follows_mouse no
CONFIG
chmod 644 "$work/sway.config"

# Everything in the session runs as the test's user, in a bare environment,
# with the program on PATH as the installed one is.
session=(env -i "${sanitizer_env[@]}" PATH="$work:/usr/bin:/bin" HOME="$home" XDG_RUNTIME_DIR="$runtime" "${as_user[@]}" env)
start_helper "${session[@]}" WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=2 WLR_LIBINPUT_NO_DEVICES=1 \
  WLR_RENDERER=pixman sway -D noscanout -c "$work/sway.config"
sway_log=$helper_log
socket_up() { socket=$(cd "$runtime" && ls wayland-* 2>/dev/null | grep -v lock | head -n1) && [ -n "$socket" ]; }
wait_for 100 socket_up || fail "sway did not start: $(tail -n 20 "$sway_log")"
in_session=("${session[@]}" WAYLAND_DISPLAY="$socket")
shoot() { "${in_session[@]}" grim - >"$1" 2>>"$work/grim.log"; }
# Whether the window that has sway's keyboard focus is the show's with
# that process id.
show_focused() { # pid
  "${in_session[@]}" swaymsg -s "$(ls "$runtime"/sway-ipc.*.sock | head -n1)" -t get_tree 2>/dev/null |
    python3 -c '
import json, sys
def focused(node):
    if node.get("focused"):
        return node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found = focused(child)
        if found:
            return found
node = focused(json.load(sys.stdin)) or {}
sys.exit(0 if node.get("pid") == int(sys.argv[1]) else 1)
' "$1"
}
# One virtual pointer for the whole test, given its steps line by line.
coproc pointer_process { "${in_session[@]}" python3 "$here/virtual_pointer.py" 2>"$work/pointer.log"; }
helper_pids+=("$pointer_process_PID")
pointer() {
  local reply=
  echo "$*" >&"${pointer_process[1]}" && read -r -t 10 reply <&"${pointer_process[0]}"
  [ "$reply" = done ] || fail "the virtual pointer did not take '$*': $(cat "$work/pointer.log")"
}
# The pointer somewhere in the middle of the first output before any show.
pointer move 300 200

# Starts the show and waits until it covers both outputs.
start_show() {
  start_program "${in_session[@]}" ${DEBUG_ENV:-} QT_QPA_PLATFORM=wayland "$work/dedurovaz" --fullscreen
  covered() {
    shoot "$work/shot.png" || return 1
    convert "$work/shot.png" -crop 800x600+0+0 +repage "$work/left.png" &&
      convert "$work/shot.png" -crop 800x600+800+0 +repage "$work/right.png" || return 1
    left=$(pixels_of_colour "$work/left.png" "64,0,64")
    right=$(pixels_of_colour "$work/right.png" "64,0,64")
    [ "$left" -gt 400000 ] && [ "$right" -gt 400000 ]
  }
  wait_for 100 covered || fail "the show does not cover both outputs (left ${left:-0}, right ${right:-0} of 480000 pixels): $(cat "$work/program.log")"
}
still_up() { # label
  sleep 1
  kill -0 "$program_pid" 2>/dev/null || { await_program 0; fail "$1 ended the show (status $program_status)"; }
}
ends() { # label
  await_program 20 || fail "$1 did not end the show with status 0 within 20 s (it is $program_status): $(grep -a "wl_pointer\|wl_keyboard" "$work/program.log" | tail -20)"
  echo "$1 ended the show with status 0 in $program_waited_ms ms"
}

echo "=== both outputs covered, the pointer's entry and a tremble leave it up, motion ends it ==="
start_show
for side in left right; do
  figures=$(pixels_of_other_colours "$work/$side.png" "64,0,64")
  echo "the $side output: figure pixels $figures"
  [ "$figures" -gt 500 ] || fail "no figures on the $side output"
done
read -r differing union < <(figure_pixels_differing "$work/left.png" "$work/right.png" "64,0,64")
echo "the two outputs: $differing of $union figure pixels differ"
[ $((differing * 2)) -gt "$union" ] || fail "the two outputs show the same picture"
# A motion of nothing makes sway look again at what is under the pointer:
# the window's entry, then a pixel either way.
pointer move 0 0 wait 200 move 1 0 wait 200 move -1 1
still_up "the pointer's entry or a tremble"
pointer move 12 0
ends "motion of 12 pixels"

echo "=== a key ==="
start_show
pointer move 0 0
still_up "the pointer's entry"
# A key goes to the window with the keyboard focus, which sway gives the
# show's window once it is mapped full screen: on a busy machine, a while
# after the show covers the outputs.
wait_for 200 show_focused "$program_pid" || fail "sway gave none of the show's windows the keyboard focus: $(tail -n 20 "$sway_log")"
"${in_session[@]}" wtype -s 300 -k space || fail "wtype failed"
ends "a key"

echo "=== a click ==="
start_show
pointer click
ends "a click"
grep -i 'warning' "$work/program.log" && fail "Qt warned under sway"

echo "=== an output that comes, and goes ==="
swaymsg() { "${in_session[@]}" swaymsg -s "$(ls "$runtime"/sway-ipc.*.sock | head -n1)" "$@" >/dev/null; }
start_show
swaymsg create_output || fail "sway made no third output"
third() {
  shoot "$work/shot.png" && convert "$work/shot.png" -crop 800x600+1600+0 +repage "$work/third.png" &&
    third=$(pixels_of_colour "$work/third.png" "64,0,64")
}
third_covered() { third && [ "$third" -gt 400000 ]; }
wait_for 100 third_covered || fail "the output that came got no show (${third:-0} of its pixels)"
echo "the third output came: it has a show of its own"
swaymsg output HEADLESS-3 disable || fail "sway did not turn the third output off"
# What is left shows both first outputs covered and moving.
first_two_covered() {
  shoot "$work/a.png" && sleep 0.3 && shoot "$work/b.png" || return 1
  convert "$work/b.png" -crop 1600x600+0+0 +repage "$work/two.png" || return 1
  [ "$(pixels_of_colour "$work/two.png" "64,0,64")" -gt 800000 ]
}
sleep 0.5
kill -0 "$program_pid" 2>/dev/null || { await_program 0; fail "the show ended when an output went (status $program_status)"; }
first_two_covered || fail "the first two outputs are no longer covered after the third went"
moving=$(changed_pixels "$work/a.png" "$work/b.png")
echo "the third output gone: the show goes on on the others ($moving pixels changed in 0.3 s)"
[ "${moving:-0}" -gt 500 ] || fail "the show stopped moving when an output went"
kill -TERM "$program_pid"
await_program 20 || fail "SIGTERM did not end the show with status 0: $program_status: $(grep -v '^\[' "$work/program.log" | tail -n 60)"

echo "=== ended again and again, at any moment of its frames ==="
# Each output's window waits on the compositor for every frame; a window
# that goes while an answer is on its way must not take the program down.
for end in $(seq 1 15); do
  start_show
  sleep "0.$((RANDOM % 10))"
  kill -TERM "$program_pid"
  await_program 20 || fail "end $end: SIGTERM did not end the show with status 0: $program_status: $(grep -v '^\[' "$work/program.log" | tail -n 20)"
done
echo "15 shows ended by SIGTERM at random moments, each with status 0"

echo "=== the README's idle tool: swayidle timeout 300 'dedurovaz --fullscreen', one second here ==="
start_helper "${in_session[@]}" swayidle timeout 1 'dedurovaz --fullscreen'
idle_pid=${helper_pids[-1]}
one_show() { shows=($(host_program_pids)) && [ ${#shows[@]} -eq 1 ]; }
wait_for 100 one_show || fail "swayidle did not start one show (${#shows[@]} run): $(cat "$helper_log")"
show=${shows[0]}
echo "idle: swayidle started the show as pid $show"
# Still idle, and the show is up: no other show comes on top, neither from
# the idle tool nor started by hand.
"${in_session[@]}" dedurovaz --fullscreen >"$work/second.log" 2>&1 &
second=$!
wait_for 200 none_running "$second" || fail "a second full-screen show on the same display kept running"
wait "$second" || fail "a second full-screen show ended with status $?"
grep -q "already" "$work/second.log" || fail "a second full-screen show did not say why it ended: $(cat "$work/second.log")"
sleep 1.5
one_show && [ "${shows[0]}" = "$show" ] || fail "the show is not the one show after 1.5 s more of idle time (${shows[*]:-none})"
echo "a second show refused: $(cat "$work/second.log")"
wait_for 200 show_focused "$show" || fail "sway gave none of the idle show's windows the keyboard focus"
"${in_session[@]}" wtype -s 300 -k space || fail "wtype failed"
gone() { ! kill -0 "$show" 2>/dev/null; }
wait_for 200 gone || fail "a key did not end the show that swayidle started"
# The next idle time starts a show again, one.
wait_for 100 one_show || fail "the next idle time did not start one show (${#shows[@]} run)"
[ "${shows[0]}" != "$show" ] || fail "the ended show is still counted"
echo "the key ended it; the next idle time started one show again, pid ${shows[0]}"
echo "PASS"
