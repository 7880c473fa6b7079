#!/usr/bin/env bash
# The show's seed on a private X server, the figures held still
# (--no-rotation --no-movement --no-dilate) so that a picture does not
# depend on the moment it is taken: two shows with the same --seed show the
# same picture, pixel for pixel; two with other seeds differ in more than
# half of their figure pixels. (Two shows without --seed started at once:
# xscreensaver.sh, one on each monitor.)
# Usage: seed.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: seed.sh path/to/dedurovaz}
source "$(dirname "$0")/host_user.sh"
in_own_bus "$0" "$program"
source "$(dirname "$0")/../../scripts/xvfb.sh"
need_tools "xvfb imagemagick" Xvfb import convert compare
source "$(dirname "$0")/pixels.sh"
xvfb_session
start_xvfb

still=(--no-rotation --no-movement --no-dilate)
# Runs one show into the root window and takes its picture once the
# surface covers the screen and the figures are drawn.
picture() { # file argument...
  local file=$1
  shift
  start_program "$program" --root "${still[@]}" "$@"
  drawn() {
    import -window root "$file" 2>/dev/null &&
      [ "$(pixels_of_colour "$file" "64,0,64")" -gt 500000 ] &&
      [ "$(pixels_of_other_colours "$file" "64,0,64")" -gt 1000 ]
  }
  wait_for 100 drawn || fail "the show $* drew no figures in 10 s: $(cat "$work/program.log")"
  # A still set draws the same frame again and again; the second picture
  # shows that the first was not taken in the middle of one.
  sleep 0.2
  import -window root "$file" 2>/dev/null || fail "could not read the screen"
  kill -TERM "$program_pid"
  await_program 5 || fail "the show $* did not end with status 0 on SIGTERM: $program_status"
}

# name, the two shows' options, whether their pictures are the same
cases=(
  "same seed|--seed 7|--seed 7|same"
  "same large seed|--seed 18446744073709551615|--seed 18446744073709551615|same"
  "other seeds|--seed 7|--seed 8|differ"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name first second expect <<<"$case"
  picture "$work/first.png" $first
  picture "$work/second.png" $second
  read -r differing union < <(figure_pixels_differing "$work/first.png" "$work/second.png" "64,0,64")
  echo "$name: $differing of $union figure pixels differ"
  if [ "$expect" = same ]; then
    [ "$differing" -eq 0 ] || fail "$name: the pictures differ in $differing pixels"
  else
    [ $((differing * 2)) -gt "$union" ] || fail "$name: the pictures differ in only $differing of $union figure pixels"
  fi
done
echo "PASS"
