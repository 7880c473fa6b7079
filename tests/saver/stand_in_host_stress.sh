#!/usr/bin/env bash
# The show in a stand-in host's window when the X server or the host turns
# hostile, one case per run:
#   killed        SIGKILL while the shared image is being made and awaits
#                 the server: the System V way (memory files taken away by a
#                 preloaded library), in a window that never stops growing,
#                 so that the image is made again each second; the server
#                 is stopped, so the program blocks in its next wait for
#                 it, and then killed, five times. Every segment of the
#                 program's is marked for removal at the kill, and none is
#                 left once the server has let go of them.
#   stopped       the X server stopped (SIGSTOP), then SIGTERM, through
#                 shared memory and through plain puts, into a host's window
#                 and the root window: the show's own wait for the server
#                 gives way to the signal (its log says so), and the program
#                 ends within a second with status 0.
#   storm         an 8000x8000 window resized about a thousand times a
#                 second: the show goes on at 60 frames a second by its own
#                 count, costs well under a core, and SIGTERM ends it
#                 within a second with status 0.
# Usage: stand_in_host_stress.sh CASE path/to/dedurovaz path/to/stand_in_host path/to/no_memory_files.so
set -uo pipefail

usage="usage: stand_in_host_stress.sh killed|stopped|storm path/to/dedurovaz path/to/stand_in_host path/to/no_memory_files.so"
case=${1:?$usage}
program=${2:?$usage}
host_program=${3:?$usage}
no_memory_files=${4:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/xvfb.sh"
need_tools "xvfb, procps" Xvfb ipcs
xvfb_session
export QT_LOGGING_RULES=dedurovaz.presentation=true

# Starts the stand-in host with the given arguments; sets host_pid and
# host_window.
start_host() { # width height [storm]
  local host_log=$work/host-$RANDOM.log
  "$host_program" "$@" >"$host_log" 2>&1 &
  host_pid=$!
  helper_pids+=("$host_pid")
  wait_for 50 grep -q '^window ' "$host_log" || fail "the stand-in host did not come up: $(cat "$host_log")"
  host_window=$(awk '/^window / {print $2}' "$host_log")
}

# Processor time of a process, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# True once the process has used no processor time for 0.3 s: it waits.
blocked() {
  local before
  before=$(ticks "$1")
  sleep 0.3
  [ "$(ticks "$1")" = "$before" ]
}

# The ids of the segments a process created that still exist.
segments_of() { # pid
  ipcs -m -p | awk -v pid="$1" '$3 == pid { print $1 }'
}

# How many of the given segments are not marked for removal.
unmarked() { # id...
  ipcs -m | awk -v ids=" $* " '$2 != "" && index(ids, " " $2 " ") && $0 !~ /dest/' | wc -l
}

# Waits until the program has put frames through the way named: up to 40 s,
# for a first frame of 8000x8000 in a build with the sanitizers.
await_way() { # way
  wait_for 400 grep -q -F "$1" "$work/program.log" ||
    fail "the show did not take $1: $(cat "$work/program.log")"
}

case $case in
killed)
  start_xvfb
  start_host 400 300 storm
  for round in 1 2 3 4 5; do
    LD_PRELOAD=$no_memory_files ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
      start_program "$program" --window-id "$host_window"
    await_way "MIT-SHM through a System V segment"
    sleep 0.5
    kill -STOP "$xvfb_pid"
    wait_for 30 blocked "$program_pid" || { kill -CONT "$xvfb_pid"; fail "round $round: the program did not wait for the stopped server"; }
    pid=$program_pid
    ids=$(segments_of "$pid")
    open=$(unmarked $ids)
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    program_pid=
    kill -CONT "$xvfb_pid"
    # The server lets go of the segments when it sees the connection end.
    wait_for 50 test -z "$(segments_of "$pid")"
    left=$(segments_of "$pid" | wc -w)
    echo "round $round: segments at the kill $(echo $ids | wc -w), not marked for removal $open; left $left"
    [ "$open" -eq 0 ] || fail "round $round: $open segments were not marked for removal when SIGKILL came"
    [ "$left" -eq 0 ] || fail "round $round: $left segments were left after SIGKILL"
  done
  ;;
stopped)
  for way in shared plain; do
    if [ $way = shared ]; then start_xvfb; else start_xvfb -extension MIT-SHM; fi
    start_host 1200 700
    for mode in "--window-id $host_window" --root; do
      # shellcheck disable=SC2086
      XSCREENSAVER_WINDOW= start_program "$program" $mode
      await_way "frames put in the last second"
      kill -STOP "$xvfb_pid"
      wait_for 30 blocked "$program_pid" || { kill -CONT "$xvfb_pid"; fail "$way $mode: the program did not wait for the stopped server"; }
      kill -TERM "$program_pid"
      await_program 1
      kill -CONT "$xvfb_pid"
      echo "$way $mode: $program_status after $program_waited_ms ms"
      [ "$program_status" = 0 ] || fail "$way $mode: the program is $program_status 1 s after SIGTERM, not ended with 0"
      grep -q "ends, because a termination signal came while waiting for the server" "$work/program.log" ||
        fail "$way $mode: the show's wait for the server did not give way to the signal: $(cat "$work/program.log")"
    done
    kill "$host_pid" "$xvfb_pid"
    wait "$host_pid" "$xvfb_pid" 2>/dev/null
    helper_pids=()
    xvfb_pid=
  done
  ;;
storm)
  start_xvfb
  start_host 8000 8000 storm
  start_program "$program" --window-id "$host_window"
  await_way "frames put in the last second"
  sleep 1
  before=$(ticks "$program_pid")
  start=$(date +%s%N)
  sleep 3
  used=$(($(ticks "$program_pid") - before))
  elapsed=$((($(date +%s%N) - start) / 1000000))
  percent=$((used * 1000 * 100 / $(getconf CLK_TCK) / elapsed))
  slowest=$(grep -o 'frames put in the last second: [0-9]*' "$work/program.log" | tail -n 3 | awk '{ print $NF }' | sort -n | head -n1)
  echo "storm: the program used $percent % of a core; the slowest of the last three seconds put $slowest frames"
  [ "$percent" -lt 50 ] || fail "the resize storm costs $percent % of a core"
  [ "${slowest:-0}" -ge 50 ] || fail "the show put only ${slowest:-0} frames a second in the storm"
  kill -TERM "$program_pid"
  await_program 1 || fail "1 s after SIGTERM in the storm the program is $program_status, not ended with 0"
  echo "storm: SIGTERM ended it after $program_waited_ms ms"
  ;;
*)
  echo "$usage" >&2
  exit 2
  ;;
esac
echo "PASS"
