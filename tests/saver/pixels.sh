# Sourced by the show's tests: counts of pixels in a screenshot, read from
# its histogram, and the pixels two screenshots differ in.
#
#   pixels_of_colour IMAGE R,G,B        pixels of that colour
#   pixels_of_other_colours IMAGE R,G,B...
#                                       pixels in none of those colours
#   changed_pixels IMAGE IMAGE          pixels that differ
#   root_shows_moving_figures LEAST FAIL
#                                       waits until the root window shows
#                                       more than LEAST pixels of the show's
#                                       background, then until its figures
#                                       move; FAIL MESSAGE ends the test
#   figure_pixels_differing IMAGE IMAGE R,G,B
#                                       of the pixels that are not that
#                                       background colour in one image or
#                                       the other, how many differ: prints
#                                       "differing all"

pixels_of_colour() {
  convert "$1" -alpha off -format %c histogram:info: |
    awk -v colour="($2)" '{ gsub(/ /, "", $2) } $2 == colour { sum += $1 } END { print sum + 0 }'
}

pixels_of_other_colours() {
  local image=$1
  shift
  convert "$image" -alpha off -format %c histogram:info: | awk -v colours="$*" '
    BEGIN { n = split(colours, list, " "); for (i = 1; i <= n; i++) skip["(" list[i] ")"] = 1 }
    { gsub(/ /, "", $2) } !($2 in skip) { sum += $1 } END { print sum + 0 }'
}

changed_pixels() {
  compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
}

figure_pixels_differing() {
  local mask=(-alpha off -fill white +opaque "rgb($3)" -fill black -opaque "rgb($3)")
  local union
  union=$(convert \( "$1" "${mask[@]}" \) \( "$2" "${mask[@]}" \) -compose lighten -composite \
    -format '%[fx:mean*w*h]' info: | cut -d. -f1)
  echo "$(changed_pixels "$1" "$2") $union"
}

root_shows_moving_figures() {
  local least=$1 failing=$2
  shown=0 changed=0
  surface_shown() {
    import -window root "$work/a.png" 2>/dev/null && shown=$(pixels_of_colour "$work/a.png" "64,0,64") &&
      [ "$shown" -gt "$least" ]
  }
  figures_moved() {
    import -window root "$work/b.png" 2>/dev/null || return 1
    # compare's status says that the pictures differ: the count is the answer.
    changed=$(changed_pixels "$work/a.png" "$work/b.png")
    [ "${changed:-0}" -gt 500 ]
  }
  wait_for 300 surface_shown || "$failing" "the screen does not show the program's surface (${shown:-0} pixels of it)"
  wait_for 100 figures_moved || "$failing" "the figures on the screen do not move (${changed:-0} pixels changed)"
  local figures
  figures=$(pixels_of_other_colours "$work/b.png" "64,0,64")
  echo "on the screen: surface pixels $shown, figure pixels $figures, pixels changed $changed"
  [ "$figures" -gt 1000 ] || "$failing" "no figures on the screen"
}
