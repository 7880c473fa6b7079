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
# Runs one show into the root window and, once the surface covers the
# screen and figures are drawn, takes eight pictures of it a tenth of a
# second apart: the last in $1, the checksums of all in $1.sums. A still
# show alternates between two pictures, because where figures overlap the
# frame's erasing of one takes pixels of another by turns, so a picture of
# one show is compared with all of the other's.
pictures() { # file argument...
  local file=$1 shot
  shift
  start_program "$program" --root "${still[@]}" "$@"
  drawn() {
    import -window root "$file" 2>/dev/null &&
      [ "$(pixels_of_colour "$file" "64,0,64")" -gt 500000 ] &&
      [ "$(pixels_of_other_colours "$file" "64,0,64")" -gt 1000 ]
  }
  # A build with the sanitizers on a busy machine takes seconds to start.
  wait_for 300 drawn || fail "the show $* drew no figures in 30 s: $(cat "$work/program.log")"
  # Past the first frames, which still clear what the set-up left: those
  # pictures never come again, so the show is steady once one does.
  : >"$file.seen"
  steady() {
    import -window root "$file" 2>/dev/null || return 1
    shot=$(convert "$file" -alpha off rgb:- | md5sum)
    grep -q -F -x "$shot" "$file.seen" && return 0
    echo "$shot" >>"$file.seen"
    sleep 0.1
    return 1
  }
  wait_for 300 steady || fail "the still show $* did not settle in 30 s"
  : >"$file.sums"
  for shot in $(seq 8); do
    import -window root "$file" 2>/dev/null || fail "could not read the screen"
    convert "$file" -alpha off rgb:- | md5sum >>"$file.sums"
    sleep 0.1
  done
  kill -TERM "$program_pid"
  await_program 20 || fail "the show $* did not end with status 0 on SIGTERM: $program_status"
}

# name, the two shows' options, whether their pictures are the same
cases=(
  "same seed|--seed 7|--seed 7|same"
  "same large seed|--seed 18446744073709551615|--seed 18446744073709551615|same"
  "other seeds|--seed 7|--seed 8|differ"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name first second expect <<<"$case"
  pictures "$work/first.png" $first
  pictures "$work/second.png" $second
  shared=$(sort -u "$work/first.png.sums" | grep -c -F -x -f - "$work/second.png.sums")
  read -r differing union < <(figure_pixels_differing "$work/first.png" "$work/second.png" "64,0,64")
  echo "$name: $shared of the second show's 8 pictures are among the first's; the last ones differ in $differing of $union figure pixels"
  if [ "$expect" = same ]; then
    [ "$shared" -gt 0 ] || fail "$name: the two shows have no picture in common"
  else
    [ "$shared" -eq 0 ] || fail "$name: the two shows have a picture in common"
    [ $((differing * 2)) -gt "$union" ] || fail "$name: the pictures differ in only $differing of $union figure pixels"
  fi
done
echo "PASS"
