#!/usr/bin/env bash
# Builds the benchmarks and prints one table of what they measure:
# - unpaced: a frame's drawing on the real canvas, QPainter on the same
#   lines and a minimal loop (canvas_bench), the vertex computation,
#   dilateshrink and movecalc alone, and whole frames of the headless frame
#   runner (framebench) at the W1 and W3 loads, on the canvas with the
#   workers it chooses (their number shown) and on the plain canvas, with
#   the ratio of the two, and W3 once more on as many workers as the program
#   may use (up to 8 of the CPUs it may run on): unpaced, the frames a
#   second of wall time that the threads give; and the processor time of a
#   W1 frame, unpaced and paced 60 a second as the program's frames come;
# - with a measuring harness and Xvfb: the real program paced, W0 (one small
#   figure: what presenting a frame costs), W1 and W3 at scale 1 on
#   1920x1080, W1 and W3 at scale 2 on 3840x2160, and W3 at scale 2 with
#   the program and the X server on 4 and on 2 CPUs (taskset -c 0-3, 0-1)
#   (frames that reach the screen, CPU of the program and of the X server),
#   and its start-up to the first full frame against a minimal Qt window.
#
# Usage: bench/run.sh [--harness DIR] [--runs N] [--paced-runs N] [--quick]
#   --harness DIR  the harness: paced_run.sh, startup.c and minimal/ (or set
#                  PERF_HARNESS); without it the paced rows are left out
#   --runs N       runs of each framebench and start-up comparison, alternating
#                  (default 5); the table shows medians
#   --paced-runs N runs of each paced case (default 3); the table shows the
#                  medians and the range of the program's CPU
#   --quick        shorter benchmark and paced runs
# BUILD_DIR chooses the build directory (default build).
set -euo pipefail
cd "$(dirname "$0")/.."

harness=${PERF_HARNESS:-}
runs=5
paced_runs=3
quick=
while [ $# -gt 0 ]; do
  case $1 in
    --harness) harness=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --paced-runs) paced_runs=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    *) echo "bench/run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

build=${BUILD_DIR:-build}
scripts/setup.sh bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/workloads.py "$work"
results=$work/results.tsv
: >"$results"
row() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$results"; }
median() { python3 -c 'import statistics,sys; v=[float(x) for x in sys.argv[1:]]; print("%.1f" % statistics.median(v) if v else "-")' "$@"; }

# The machine's other work shows in every figure: its load goes with them.
row "machine: processors, load average (1, 5, 15 min) at the start" "$(nproc), $(cut -d' ' -f1-3 /proc/loadavg)" ""

echo "canvas_bench ..." >&2
min_time=$([ -n "$quick" ] && echo 0.1 || echo 0.5)
"$build/bench/canvas_bench" --benchmark_min_time="$min_time" --benchmark_format=csv 2>/dev/null >"$work/canvas.csv"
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
# The most workers the program draws with here: nproc counts the CPUs this
# process may run on.
most_workers=$(( $(nproc) < 8 ? $(nproc) : 8 ))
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
ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }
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

paced_note=
if [ -z "$harness" ]; then
  paced_note="paced and start-up rows need --harness DIR"
elif ! command -v Xvfb >/dev/null; then
  paced_note="paced and start-up rows need Xvfb"
else
  harness=$(cd "$harness" && pwd)
  scripts/install_packages.sh libx11-dev libxdamage-dev libxfixes-dev xdotool imagemagick
  seconds=$([ -n "$quick" ] && echo 4 || echo 10)
  app=$build/app/dedurovaz
  # scale, load, the CPUs of the program and the X server (all: any).
  for paced in "1 w0 all" "1 w1 all" "1 w3 all" "2 w1 all" "2 w3 all" "2 w3 0-3" "2 w3 0-1"; do
    read -r scale load cpus <<<"$paced"
    screen=$([ $scale = 1 ] && echo 1920x1080 || echo 3840x2160)
    what="${load^^} at scale $scale"
    pin=()
    if [ "$cpus" != all ]; then
      what="$what on CPUs $cpus"
      pin=(taskset -c "$cpus")
    fi
    echo "paced $what ..." >&2
    declare -A paced_values=()
    for ((n = 0; n < paced_runs; ++n)); do
      out=$(SCALE=$scale DISP=:97 "${pin[@]}" "$harness/paced_run.sh" "$PWD/$app" "$work/$load.txt" "$seconds" "$screen" 2>/dev/null | tail -n 1 || true)
      for key in fps worst_second app_cpu xserver_cpu; do
        paced_values[$key]="${paced_values[$key]:-} $(sed -n "s/.*$key=\([0-9.]*\).*/\1/p" <<<"$out")"
      done
    done
    get() { median ${paced_values[$1]}; }
    range() { python3 -c 'import sys; v=[float(x) for x in sys.argv[1:]]; print("%.1f-%.1f" % (min(v), max(v)) if v else "-")' ${paced_values[$1]}; }
    row "paced: $what, shown" "$(get fps) (worst second $(get worst_second))" "frames a second"
    row "paced: $what, program CPU" "$(get app_cpu) ($(range app_cpu))" "% of a core"
    row "paced: $what, X server CPU" "$(get xserver_cpu)" "% of a core"
  done

  echo "start-up ..." >&2
  gcc -O2 -o "$work/startup" "$harness/startup.c" -lX11 -lXdamage -lXfixes
  cmake -S "$harness/minimal" -B "$work/minimal" >/dev/null
  cmake --build "$work/minimal" >/dev/null
  Xvfb :98 -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do DISPLAY=:98 xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  declare -A full rss
  for ((n = 0; n < runs; ++n)); do
    for program in dedurovaz minimal; do
      binary=$([ $program = dedurovaz ] && echo "$PWD/$app" || echo "$work/minimal/minimal")
      out=$(cd "$work" && DISPLAY=:98 TMPDIR=$work "$work/startup" "$binary")
      full[$program]="${full[$program]:-} $(sed -n 's/.*full_screen_ms=\([0-9.]*\).*/\1/p' <<<"$out")"
      rss[$program]="${rss[$program]:-} $(sed -n 's/.*peak_rss_kb=\([0-9]*\).*/\1/p' <<<"$out")"
    done
  done
  kill $xvfb 2>/dev/null || true
  for program in dedurovaz minimal; do
    row "start-up: $program, to the first full frame" "$(median ${full[$program]})" "ms"
    row "start-up: $program, peak RSS" "$(median ${rss[$program]})" "kB"
  done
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
