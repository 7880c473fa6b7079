# Sourced by the show's tests: counts of pixels in a screenshot, read from
# its histogram, and the pixels two screenshots differ in.
#
#   count_colour IMAGE R,G,B            pixels of that colour
#   count_other_than IMAGE R,G,B...     pixels in none of those colours
#   changed_pixels IMAGE IMAGE          pixels that differ

count_colour() {
  convert "$1" -alpha off -format %c histogram:info: |
    awk -v colour="($2)" '{ gsub(/ /, "", $2) } $2 == colour { sum += $1 } END { print sum + 0 }'
}

count_other_than() {
  local image=$1
  shift
  convert "$image" -alpha off -format %c histogram:info: | awk -v colours="$*" '
    BEGIN { n = split(colours, list, " "); for (i = 1; i <= n; i++) skip["(" list[i] ")"] = 1 }
    { gsub(/ /, "", $2) } !($2 in skip) { sum += $1 } END { print sum + 0 }'
}

changed_pixels() {
  compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
}
