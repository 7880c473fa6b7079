# Sourced by the show's tests: counts of pixels in a screenshot, read from
# its histogram, and the pixels two screenshots differ in.
#
#   pixels_of_colour IMAGE R,G,B        pixels of that colour
#   pixels_of_other_colours IMAGE R,G,B...
#                                       pixels in none of those colours
#   changed_pixels IMAGE IMAGE          pixels that differ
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
