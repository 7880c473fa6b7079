#!/usr/bin/env bash
# The show in a stand-in host's window takes each of its ways to the
# server, and every way draws the same pixels: shared memory through a
# memory file where the server offers MIT-SHM 1.2; a System V segment where
# memory files are missing (a preloaded library makes memfd_create fail),
# which is gone from the system as soon as the program has ended; plain
# puts where the server has no MIT-SHM. The presentation log says which way
# was taken and why. A still show (no rotation, movement or pulsing, a
# fixed seed) alternates, now and then, between two pictures where figures
# overlap, so the first way's pictures are taken for three seconds, and each
# other way's until one of them is among those.
# Usage: stand_in_host_paths.sh path/to/dedurovaz path/to/stand_in_host path/to/no_memory_files.so
set -uo pipefail

program=${1:?usage: stand_in_host_paths.sh path/to/dedurovaz path/to/stand_in_host path/to/no_memory_files.so}
host_program=${2:?usage: stand_in_host_paths.sh path/to/dedurovaz path/to/stand_in_host path/to/no_memory_files.so}
no_memory_files=${3:?usage: stand_in_host_paths.sh path/to/dedurovaz path/to/stand_in_host path/to/no_memory_files.so}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/xvfb.sh"
need_tools "xvfb, imagemagick, procps" Xvfb import convert ipcs
source "$here/pixels.sh"
xvfb_session

# Shows the still show in a 400x300 host on a new server started with the
# given arguments, the program's environment given before them; leaves
# its pictures' checksums in $work/NAME.sums and the presentation log in
# $work/NAME.log.
pictures() { # name environment... -- xvfb-argument...
  local name=$1 environment=() shot host_log host_window
  shift
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  start_xvfb "$@"
  host_log=$work/$name-host.log
  "$host_program" 400 300 >"$host_log" 2>&1 &
  host_pid=$!
  wait_for 50 grep -q '^window ' "$host_log" || fail "$name: the stand-in host did not come up: $(cat "$host_log")"
  host_window=$(awk '/^window / {print $2}' "$host_log")
  env "${environment[@]}" QT_LOGGING_RULES=dedurovaz.presentation=true \
    "$program" --window-id "$host_window" --no-rotation --no-movement --no-dilate --seed 7 >"$work/$name.log" 2>&1 &
  program_pid=$!
  drawn() {
    import -window "$host_window" "$work/$name.png" 2>/dev/null &&
      [ "$(pixels_of_colour "$work/$name.png" "64,0,64")" -gt 24000 ] &&
      [ "$(pixels_of_other_colours "$work/$name.png" "64,0,64")" -gt 1000 ]
  }
  wait_for 100 drawn || fail "$name: no figures in the host's window in 10 s: $(cat "$work/$name.log")"
  # Past the first frames, which still clear what the set-up left.
  sleep 0.3
  : >"$work/$name.sums"
  for shot in $(seq 30); do
    import -window "$host_window" "$work/$name.png" 2>/dev/null || fail "$name: could not read the host's window"
    convert "$work/$name.png" -alpha off rgb:- | md5sum >>"$work/$name.sums"
    [ "$name" != memory-file ] && grep -q -F -x -f "$work/$name.sums" "$work/memory-file.sums" && break
    sleep 0.1
  done
  # Its segments, and those of them not yet marked for removal.
  local pid=$program_pid ids
  ids=$(ipcs -m -p | awk -v pid="$pid" '$3 == pid { print $1 }')
  segments=$(echo $ids | wc -w)
  unmarked=$(ipcs -m | awk -v ids=" $(echo $ids) " '$2 != "" && index(ids, " " $2 " ") && $0 !~ /dest/' | wc -l)
  kill -TERM "$program_pid"
  await_program 1 || fail "$name: SIGTERM did not end the show with status 0: $program_status"
  left=$(segments_of "$pid")
  kill "$host_pid" "$xvfb_pid"
  wait "$host_pid" "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}

# Shared-memory segments that a process created and that still exist.
segments_of() { # pid
  ipcs -m -p | awk -v pid="$1" '$3 == pid { n++ } END { print n + 0 }'
}

cases=(
  "memory-file||MIT-SHM through a memory file"
  "segment|LD_PRELOAD=$no_memory_files ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0|MIT-SHM through a System V segment"
  "plain|-- -extension MIT-SHM|plain puts, because the server has no MIT-SHM extension"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name arguments expect <<<"$case"
  [[ "$arguments" == *--* ]] || arguments="$arguments --"
  # shellcheck disable=SC2086
  pictures "$name" $arguments
  grep -q -F "the show in X11 window 0x" "$work/$name.log" && grep -q -F ": $expect" "$work/$name.log" ||
    fail "$name: the log does not say \"$expect\": $(cat "$work/$name.log")"
  echo "$name: $(grep -F "$expect" "$work/$name.log" | head -n1)"
  shared=$(sort -u "$work/memory-file.sums" | grep -c -F -x -f - "$work/$name.sums")
  echo "$name: $shared of its $(wc -l <"$work/$name.sums") pictures are among those through a memory file"
  [ "$shared" -gt 0 ] || fail "$name: no picture in common with the show through a memory file"
  echo "$name: segments while it ran $segments, of them not marked for removal $unmarked, left after it $left"
  [ "$unmarked" -eq 0 ] && [ "$left" -eq 0 ] || fail "$name: a segment was not marked for removal or was left"
done
grep -q "System V" "$work/memory-file.log" "$work/plain.log" && fail "a System V segment where it was not needed"

grep -q "no memory file for MIT-SHM, because memfd_create" "$work/segment.log" ||
  fail "the segment's way does not say why it took no memory file: $(cat "$work/segment.log")"
echo "PASS"
