#!/usr/bin/env bash
# Builds the benchmarks and prints one table of what they measure, with the
# processor's name and the machine's load:
# - unpaced: a frame's drawing on the real canvas, QPainter on the same
#   lines and a minimal loop (canvas_bench), the vertex computation,
#   dilateshrink and movecalc alone, and whole frames of the headless frame
#   runner (framebench) at the W1 and W3 loads, on the canvas with the
#   workers it chooses (their number shown) and on the plain canvas, with
#   the ratio of the two, and W3 once more on as many workers as the program
#   may use (as its drawing log says): unpaced, the frames a
#   second of wall time that the threads give; and the processor time of a
#   W1 frame, unpaced and paced 60 a second as the program's frames come;
# - sweep: canvas_bench's W3 frame back to back on screens from 1280 to
#   7680 wide, the time of a pixel write at each against that at 1920; with
#   a harness, paced W3 on screens of the same widths, the same chords on
#   each, with the CPU against that at 1920;
# - with a measuring harness and Xvfb, the real program paced through a
#   Manual run (frames that reach the screen, CPU of the program and of the
#   X server), each case run alternately with the harness's floor (the least
#   a program does to show the same chords) and the program's CPU stated as
#   a ratio to the floor's: paced W0 (one small figure: what presenting a
#   frame costs), W1 and W3 at scale 1 on 1920x1080; hidpi W1 and W3 at
#   scale 2 on 3840x2160 and W3 at scale 2 on 7680x4320, W3 also with the
#   program and the X server on 4 and on 2 CPUs (taskset -c 0-3, 0-1), and
#   W3 at scale 4 on 7680x4320; where the program logs its own count of the
#   frames it put, that count too; start-up to the first full frame against
#   a minimal Qt window.
#
# Usage: bench/run.sh [--harness DIR] [--compare BUILD] [--only PARTS]
#                     [--runs N] [--paced-runs N] [--quick]
#   --harness DIR   the harness: paced_run.sh, damage_fps.c, startup.c,
#                   minimal/ and floor/ (or set PERF_HARNESS); without it the
#                   rows that need it are left out
#   --compare BUILD another build directory of the program, run alternately
#                   with this one in every paced case, the CPU stated as a
#                   ratio to that build's
#   --only PARTS    some of unpaced,sweep,paced,hidpi,startup (default all)
#   --runs N        runs of each unpaced and start-up comparison, alternating
#                   (default 5); the table shows medians
#   --paced-runs N  runs of each paced case (default 3); the table shows the
#                   medians and the range of the program's CPU
#   --quick         shorter benchmark and paced runs
# BUILD_DIR chooses the build directory (default build in the source tree);
# BENCH_DISPLAY the X display the paced runs use (default: the first free one
# from :90 on, chosen for each X server started).
set -euo pipefail

from=$PWD
# A path as the caller gave it, made absolute against the caller's directory.
absolute() { case $1 in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$from/$1" ;; esac; }
cd "$(dirname "$0")/.."

harness=${PERF_HARNESS:-}
compare=
parts=unpaced,sweep,paced,hidpi,startup
runs=5
paced_runs=3
quick=
while [ $# -gt 0 ]; do
  case $1 in
    --harness) harness=$2; shift 2 ;;
    --compare) compare=$2; shift 2 ;;
    --only) parts=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --paced-runs) paced_runs=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    *) echo "bench/run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
for part in ${parts//,/ }; do
  case $part in
    unpaced | sweep | paced | hidpi | startup) ;;
    *) echo "bench/run.sh: --only takes unpaced, sweep, paced, hidpi and startup, not $part" >&2; exit 2 ;;
  esac
done
wanted() { [[ ,$parts, == *,$1,* ]]; }

build=$(absolute "${BUILD_DIR:-$PWD/build}")
app=$build/app/dedurovaz
[ -z "$harness" ] || harness=$(absolute "$harness")
compare_app=
if [ -n "$compare" ]; then
  compare_app=$(absolute "$compare")/app/dedurovaz
  [ -x "$compare_app" ] || { echo "bench/run.sh: no program at $compare_app" >&2; exit 2; }
fi
BUILD_DIR=$build scripts/setup.sh bench >/dev/null

# Screens of the width sweep: the common widths from 1280 to 8K. Below 1920
# the screens are 1080 high, so that the Manual table's 30 rows and the load
# button under them stay on the screen that the harness clicks.
sweep_screens=(1280x1080 1366x1080 1600x1080 1920x1080 2048x1152 2560x1440 3440x1440 3840x2160 4096x2160 5120x2880 7680x4320)

work=$(mktemp -d)
# The X server and the floor this script has running, if any.
server= floor=
cleanup() {
  local pid
  for pid in $floor $server; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
python3 bench/workloads.py "$work" "${sweep_screens[@]}" 3840x2160
results=$work/results.tsv
: >"$results"
row() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$results"; }
median() { python3 -c 'import statistics,sys; v=[float(x) for x in sys.argv[1:]]; print("%.1f" % statistics.median(v) if v else "-")' "$@"; }
# The median of whole numbers (frames in a second), whole where it is.
median_count() { median "$@" | sed 's/\.0$//'; }
range() { python3 -c 'import sys; v=[float(x) for x in sys.argv[1:]]; print("%.1f-%.1f" % (min(v), max(v)) if v else "-")' "$@"; }
# $1 / $2 to two places, "-" when a figure is missing or a divisor is 0;
# each may itself be a quotient of two figures ("a / b").
ratio() { python3 -c 'import sys
def value(text):
    parts = [float(x) for x in text.split(" / ")]
    return parts[0] / parts[1] if len(parts) == 2 else parts[0]
try: print("%.2f" % (value(sys.argv[1]) / value(sys.argv[2])))
except (ValueError, ZeroDivisionError, IndexError): print("-")' "$1" "$2"; }

# The machine's other work shows in every figure: its load goes with them.
processor=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
row "machine: processor" "${processor:-unknown}" ""
row "machine: processors, load average (1, 5, 15 min) at the start" "$(nproc), $(cut -d' ' -f1-3 /proc/loadavg)" ""

min_time=$([ -n "$quick" ] && echo 0.1 || echo 0.5)
if wanted unpaced; then
  echo "canvas_bench ..." >&2
  # The width sweep has rows of its own below.
  "$build/bench/canvas_bench" --benchmark_filter='-^width sweep/' --benchmark_min_time="$min_time" \
    --benchmark_format=csv 2>/dev/null >"$work/canvas.csv"
  python3 - "$work/canvas.csv" >>"$results" <<'PY'
import csv, sys
rows = [r for r in csv.reader(open(sys.argv[1])) if r]
head = rows.index(next(r for r in rows if r[0] == 'name'))
keys = rows[head]
for r in rows[head + 1:]:
    d = dict(zip(keys, r))
    print(f"unpaced: {d['name'].strip(chr(34))}\t{float(d['real_time']):.1f}\t{d['time_unit']} a frame")
PY

  echo "framebench ..." >&2
  # The most workers the program draws with here, as its drawing log says.
  most_workers=$(QT_LOGGING_RULES=dedurovaz.drawing.info=true "$build/bench/framebench" --frames 1 2>&1 |
    sed -n 's/.*drawing workers: .*, at most \([0-9]*\) .*/\1/p' | head -n 1)
  declare -A fps workers
  w1_cpu= w1_paced_cpu=
  for ((n = 0; n < runs; ++n)); do
    # A W1 frame's processor time when the frames follow a sleep each, as
    # they do in the program, against the unpaced run below.
    out=$("$build/bench/framebench" --manual "$work/w1.txt" --frames $([ -n "$quick" ] && echo 60 || echo 300) --seed 1 --paced 2>&1)
    w1_paced_cpu+=" $(sed -n 's/^cpu_per_frame_us=//p' <<<"$out")"
    for load in w1 w3 w3-most; do
      frames=$([ $load = w1 ] && echo 3000 || echo 300)
      [ -n "$quick" ] && frames=$((frames / 5))
      for canvas in fast plain; do
        options=()
        [ $canvas = plain ] && options=(--plain)
        if [ $load = w3-most ]; then
          # The plain canvas of this load was run just before.
          [ $canvas = plain ] && continue
          options=(--workers "$most_workers")
        fi
        out=$("$build/bench/framebench" --manual "$work/${load%-most}.txt" --frames $frames --seed 1 "${options[@]}" 2>&1)
        fps[$load.$canvas]="${fps[$load.$canvas]:-} $(sed -n 's/.*fps=//p' <<<"$out")"
        [ $canvas = fast ] && workers[$load]=$(sed -n 's/^workers=//p' <<<"$out")
        [ $load.$canvas = w1.fast ] && w1_cpu+=" $(sed -n 's/^cpu_per_frame_us=//p' <<<"$out")"
      done
    done
  done
  for load in w1 w3; do
    fast=$(median ${fps[$load.fast]})
    plain=$(median ${fps[$load.plain]})
    row "unpaced: framebench ${load^^}, workers: ${workers[$load]}" "$fast" "frames a second"
    row "unpaced: framebench ${load^^} on the plain canvas" "$plain" "frames a second"
    row "unpaced: framebench ${load^^} against the plain canvas" "$(ratio "$fast" "$plain")" "times as many frames"
  done
  most=$(median ${fps[w3-most.fast]})
  row "unpaced: framebench W3, workers: ${workers[w3-most]} (the most)" "$most" "frames a second"
  row "unpaced: framebench W3 on ${workers[w3-most]} workers against the plain canvas" \
    "$(ratio "$most" "$(median ${fps[w3.plain]})")" "times as many frames"
  row "unpaced: framebench W1, processor time a frame" "$(median $w1_cpu)" "us"
  row "paced without a window: framebench W1 at 60 a second, processor time a frame" "$(median $w1_paced_cpu)" "us"
  row "paced without a window: framebench W1, against unpaced" "$(ratio "$(median $w1_paced_cpu)" "$(median $w1_cpu)")" \
    "times the processor time"
fi

if wanted sweep; then
  echo "sweep, unpaced ..." >&2
  # canvas_bench's width sweep: one W3 frame back to back at each width, the
  # widths interleaved in random order over the repetitions, and the time of
  # a pixel write, which should not depend on the width.
  "$build/bench/canvas_bench" --benchmark_filter='^width sweep/' --benchmark_min_time="$min_time" \
    --benchmark_repetitions="$runs" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null >"$work/sweep.csv"
  python3 - "$work/sweep.csv" >>"$results" <<'PY'
import csv, sys
rows = [r for r in csv.reader(open(sys.argv[1])) if r]
head = rows.index(next(r for r in rows if r[0] == 'name'))
keys = rows[head]
medians = {}
for r in rows[head + 1:]:
    d = dict(zip(keys, r))
    name = d['name'].strip('"')[len('width sweep/W3/'):]
    # One repetition has no aggregates: its run is its median.
    if name.endswith('_median') or 'x' in name and '_' not in name:
        medians[name.removesuffix('_median')] = (float(d['seconds_per_write']) * 1e9, float(d['real_time']), d['time_unit'])
at_1920 = medians.get('1920x1080', (0,))[0]
medians = dict(sorted(medians.items(), key=lambda item: int(item[0].split('x')[0])))
for size, (write, frame, unit) in medians.items():
    print(f"sweep, unpaced: W3 frame on {size}, a pixel write\t{write:.3f}\tns ({frame:.0f} {unit} a frame)")
for size, (write, _, _) in medians.items():
    print(f"sweep, unpaced: W3 on {size}, a pixel write against 1920 wide\t{write / at_1920 if at_1920 else float('nan'):.2f}\ttimes the time")
PY
fi

# One X display for each server started: BENCH_DISPLAY, or the first free one.
display() {
  if [ -n "${BENCH_DISPLAY:-}" ]; then printf '%s\n' "$BENCH_DISPLAY"; return; fi
  local n
  for ((n = 90; n < 200; ++n)); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then printf ':%s\n' "$n"; return; fi
  done
  echo "bench/run.sh: no free X display from :90 to :199" >&2
  return 1
}
# Waits until the X server of display $1 has ended: it removes its lock last.
wait_display_ended() {
  local n=${1#:}
  for _ in $(seq 100); do [ -e "/tmp/.X$n-lock" ] || return 0; sleep 0.1; done
  echo "bench/run.sh: the X server of $1 has not ended" >&2
}
start_server() { # display screen: starts Xvfb (under $pin) and waits until it answers
  "${pin[@]}" Xvfb "$1" -screen 0 "${2}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  server=$!
  for _ in $(seq 100); do DISPLAY=$1 xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
stop_server() { # display
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
  wait_display_ended "$1"
}
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }

# The floor paced on a screen of its own, measured as the harness measures
# the program: frames that reach the screen, its CPU and the X server's.
floor_once() { # file scale screen seconds
  local disp a0 x0 t0 shown a1 x1 t1
  disp=$(display) || return 0
  start_server "$disp" "$3" || { stop_server "$disp"; return 0; }
  DISPLAY=$disp "${pin[@]}" "$work/floor" "$1" -k "$2" 2>/dev/null &
  floor=$!
  # The same settling time as the harness gives the program after its start.
  sleep 2
  a0=$(ticks $floor) x0=$(ticks $server) t0=$(date +%s.%N)
  shown=$(DISPLAY=$disp "${pin[@]}" "$work/damage_fps" "$4" || true)
  a1=$(ticks $floor) x1=$(ticks $server) t1=$(date +%s.%N)
  kill $floor 2>/dev/null || true
  wait $floor 2>/dev/null || true
  floor=
  stop_server "$disp"
  python3 -c "
hz, dt = $(getconf CLK_TCK), $t1 - $t0
print('$shown app_cpu=%.1f%% xserver_cpu=%.1f%%' % (100 * ($a1 - $a0) / hz / dt, 100 * ($x1 - $x0) / hz / dt))"
}

# The program's own count of the frames it put, from its presentation log
# (one line a second from the first frame), over the seconds the harness
# measures: it starts measuring 2 s after the run starts, for the seconds
# given. Before them the run starts; after them the harness takes a
# screenshot, which at 8K holds the X server for a second or two.
own_count() { # seconds
  python3 -c '
import re, sys
first, count = 2, int(sys.argv[1])
seconds = [(int(m[1]), int(m[2])) for m in re.finditer(r"frames put in the last second: (\d+), slots missed: (\d+)", sys.stdin.read())][first:first + count]
if seconds:
    put = [p for p, _ in seconds]
    print("own_fps=%.1f own_worst=%d own_missed=%d" % (sum(put) / len(put), min(put), sum(m for _, m in seconds)))' "$1"
}

# One paced run of the program (of this build or the compared one) through
# the harness, or of the floor; prints the harness's summary line.
paced_once() { # who file scale screen seconds
  local disp
  case $1 in
    floor) floor_once "$2" "$3" "$4" "$5" ;;
    *)
      disp=$(display) || return 0
      local binary=$app
      [ "$1" = compare ] && binary=$compare_app
      : >"$work/program.log"
      SCALE=$3 DISP=$disp PROGRAM=$binary PROGRAM_LOG=$work/program.log QT_LOGGING_RULES=dedurovaz.presentation.info=true \
        "${pin[@]}" "$harness/paced_run.sh" "$work/program" "$2" "$5" "$4" 2>/dev/null | tail -n 1 || true
      wait_display_ended "$disp"
      own_count "$5" <"$work/program.log"
      ;;
  esac
}

# Runs one paced case $paced_runs times, the contenders alternating, and
# leaves their figures in values[who.key].
declare -A values
paced_case() { # file scale screen
  local who out key n
  values=()
  for ((n = 0; n < paced_runs; ++n)); do
    for who in "${contenders[@]}"; do
      # Not in a subshell: the servers it starts stay known to cleanup.
      paced_once "$who" "$1" "$2" "$3" "$seconds" >"$work/paced.out"
      out=$(cat "$work/paced.out")
      for key in fps worst_second app_cpu xserver_cpu own_fps own_worst own_missed; do
        values[$who.$key]="${values[$who.$key]:-} $(sed -n "s/.*\(^\| \)$key=\([0-9.]*\).*/\2/p" <<<"$out")"
      done
    done
  done
}
get() { median ${values[$1]:-}; }
# The frames that reached the screen, and the program's own count of them
# where its log gives one.
shown_rows() { # label who
  row "$1, shown" "$(get $2.fps) (worst second $(median_count ${values[$2.worst_second]:-}))" "frames a second"
  [ -z "${values[$2.own_fps]// /}" ] ||
    row "$1, put as the program counts" "$(get $2.own_fps) (worst second $(median_count ${values[$2.own_worst]}))" \
      "frames a second, $(median_count ${values[$2.own_missed]}) slots missed in the seconds measured"
}

paced_note=
if ! wanted sweep && ! wanted paced && ! wanted hidpi && ! wanted startup; then
  :
elif [ -z "$harness" ]; then
  paced_note="paced and start-up rows need --harness DIR"
elif ! command -v Xvfb >/dev/null; then
  paced_note="paced and start-up rows need Xvfb"
else
  scripts/install_packages.sh libx11-dev libxext-dev libxdamage-dev libxfixes-dev xdotool imagemagick x11-utils
  seconds=$([ -n "$quick" ] && echo 4 || echo 10)
  gcc -O2 -o "$work/damage_fps" "$harness/damage_fps.c" -lX11 -lXdamage -lXfixes
  # The program as the harness starts it, its messages kept apart from
  # those of any other run of the harness.
  printf '#!/bin/sh\nexec "$PROGRAM" "$@" 2>>"$PROGRAM_LOG"\n' >"$work/program"
  chmod +x "$work/program"
  contenders=(program)
  if gcc -O2 -o "$work/floor" "$harness/floor/floor.c" -lX11 -lXext -lm 2>"$work/floor.log"; then
    contenders+=(floor)
  else
    paced_note="the floor did not build: $(head -n 1 "$work/floor.log")"
  fi
  [ -z "$compare" ] || contenders+=(compare)

  # scale, load, screen, the CPUs of the program and the X server (all: any).
  cases=()
  wanted paced && cases+=("1 w0 1920x1080 all" "1 w1 1920x1080 all" "1 w3 1920x1080 all")
  wanted hidpi && cases+=("2 w1 3840x2160 all" "2 w3 3840x2160 all" "2 w3 3840x2160 0-3" "2 w3 3840x2160 0-1"
    "2 w3-3840x2160 7680x4320 all" "2 w3-3840x2160 7680x4320 0-3" "2 w3-3840x2160 7680x4320 0-1"
    "4 w3 7680x4320 all")
  for paced in ${cases[@]+"${cases[@]}"}; do
    read -r scale load screen cpus <<<"$paced"
    label=${load%%-*}
    what="${label^^} at $screen, scale $scale"
    pin=()
    if [ "$cpus" != all ]; then
      what="$what, on CPUs $cpus"
      pin=(taskset -c "$cpus")
    fi
    echo "paced $what ..." >&2
    paced_case "$work/$load.txt" "$scale" "$screen"
    # The ratios first: figures from one run, side by side.
    for who in floor compare; do
      [[ " ${contenders[*]} " == *" $who "* ]] || continue
      name=$([ $who = floor ] && echo "the floor's" || echo "the compared build's")
      row "paced: $what, program CPU against $name" "$(ratio "$(get program.app_cpu)" "$(get $who.app_cpu)")" "times $name"
      # Where the two do not show as many frames, what a frame costs each.
      row "paced: $what, program CPU a frame shown against $name" \
        "$(ratio "$(get program.app_cpu) / $(get program.fps)" "$(get $who.app_cpu) / $(get $who.fps)")" "times $name"
    done
    shown_rows "paced: $what" program
    row "paced: $what, program CPU" "$(get program.app_cpu) ($(range ${values[program.app_cpu]}))" "% of a core"
    row "paced: $what, X server CPU" "$(get program.xserver_cpu)" "% of a core"
    for who in floor compare; do
      [[ " ${contenders[*]} " == *" $who "* ]] || continue
      name=$([ $who = floor ] && echo "the floor" || echo "the compared build")
      shown_rows "paced: $what, $name" $who
      row "paced: $what, $name's CPU" "$(get $who.app_cpu) ($(range ${values[$who.app_cpu]}))" "% of a core"
      row "paced: $what, X server CPU with $name" "$(get $who.xserver_cpu)" "% of a core"
    done
  done

  if wanted sweep; then
    # The program alone: the sweep compares each width with 1920.
    contenders=(program)
    pin=()
    declare -A sweep_cpu
    for screen in "${sweep_screens[@]}"; do
      echo "sweep, paced W3 on $screen ..." >&2
      paced_case "$work/w3-$screen.txt" 1 "$screen"
      sweep_cpu[$screen]=$(get program.app_cpu)
      shown_rows "sweep, paced: W3 on $screen" program
      row "sweep, paced: W3 on $screen, program CPU" "$(get program.app_cpu) ($(range ${values[program.app_cpu]}))" "% of a core"
    done
    for screen in "${sweep_screens[@]}"; do
      row "sweep, paced: W3 on $screen, program CPU against 1920 wide" "$(ratio "${sweep_cpu[$screen]}" "${sweep_cpu[1920x1080]}")" "times the CPU"
    done
  fi

  if wanted startup; then
    echo "start-up ..." >&2
    gcc -O2 -o "$work/startup" "$harness/startup.c" -lX11 -lXdamage -lXfixes
    cmake -S "$harness/minimal" -B "$work/minimal" >/dev/null
    cmake --build "$work/minimal" >/dev/null
    pin=()
    disp=$(display)
    start_server "$disp" 1920x1080 || true
    declare -A full rss
    for ((n = 0; n < runs; ++n)); do
      for program in dedurovaz minimal; do
        binary=$([ $program = dedurovaz ] && echo "$app" || echo "$work/minimal/minimal")
        out=$(cd "$work" && DISPLAY=$disp TMPDIR=$work "$work/startup" "$binary" || true)
        full[$program]="${full[$program]:-} $(sed -n 's/.*full_screen_ms=\([0-9.]*\).*/\1/p' <<<"$out")"
        rss[$program]="${rss[$program]:-} $(sed -n 's/.*peak_rss_kb=\([0-9]*\).*/\1/p' <<<"$out")"
      done
    done
    stop_server "$disp"
    row "start-up: dedurovaz to the first full frame, against the minimal window" \
      "$(ratio "$(median ${full[dedurovaz]})" "$(median ${full[minimal]})")" "times the time"
    for program in dedurovaz minimal; do
      row "start-up: $program, to the first full frame" "$(median ${full[$program]})" "ms"
      row "start-up: $program, peak RSS" "$(median_count ${rss[$program]})" "kB"
    done
  fi
fi

row "machine: load average (1, 5, 15 min) at the end" "$(cut -d' ' -f1-3 /proc/loadavg)" ""

python3 - "$results" "$paced_note" <<'PY'
import sys
rows = [line.rstrip('\n').split('\t') for line in open(sys.argv[1]) if line.strip()]
width = max(len(r[0]) for r in rows)
value = max(len(r[1]) for r in rows)
print(f"{'what':<{width}}  {'value':>{value}}  unit")
print('-' * (width + value + 20))
for what, v, unit in rows:
    print(f"{what:<{width}}  {v:>{value}}  {unit}")
if sys.argv[2]:
    print(f"({sys.argv[2]})")
PY
