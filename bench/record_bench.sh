#!/usr/bin/env bash
# How fast the program records its show, and what memory a long recording
# holds. Prints the processor's name, then:
# - for .webm (VP9) and .mp4 (H.264): 10 seconds of video at 1920x1080 with
#   30 figures (the W3 load) recorded on 4 CPUs (taskset -c 0-3), as the
#   seconds of video recorded in a second of wall time (above 1 is faster
#   than real time), the best of RUNS runs, with where the recording
#   thread's time went: drawing the frames, converting them to the codec's
#   pixels and waiting for the encoder, which encodes on threads of its own
#   while the next frame is drawn; and the processor time of the whole
#   recording for each second of video;
# - the resident memory of a recording of MEMORY_SECONDS seconds of video
#   (default 600, ten minutes) in .webm, sampled every 5 seconds: its first
#   sample after the first 10 seconds, its median and its largest.
# Usage: bench/record_bench.sh [path/to/dedurovaz]
#        (RUNS, default 3; MEMORY_SECONDS, default 600; CPUS, default 0-3)
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/app/dedurovaz}
[ -x "$program" ] || scripts/setup.sh run
runs=${RUNS:-3}
memory_seconds=${MEMORY_SECONDS:-600}
cpus=${CPUS:-0-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "processor: $(lscpu | sed -n 's/^Model name: *//p'), recording on CPUs $cpus"
printf '%-6s %16s %10s %10s %10s %10s %14s %10s\n' format "video s / wall s" "wall s" drawing converting waiting \
  "CPU s / video s" "file MB"
TIMEFORMAT='%R %U %S'
for extension in webm mp4; do
  best=
  for _ in $(seq "$runs"); do
    { time QT_LOGGING_RULES='dedurovaz.recording.info=true' taskset -c "$cpus" "$program" \
        --record "$work/w3.$extension" --size 1920x1080 --duration 10 --figures 30 --seed 1 \
        2>"$work/log" >/dev/null; } 2>"$work/time"
    read -r real user system <"$work/time"
    wall=$(awk -v r="$real" 'BEGIN { printf "%d", r * 1000 }')
    if [ -z "$best" ] || [ "$wall" -lt "$best" ]; then
      best=$wall
      best_line=$(tail -n1 "$work/log")
      processor=$(awk -v u="$user" -v s="$system" 'BEGIN { print (u + s) / 10 }')
      size=$(stat -c %s "$work/w3.$extension")
    fi
  done
  # "600 frames of 1920x1080 in 6.03 s: 0.42 s drawing, 2.31 s converting, 3.27 s waiting ..."
  read -r drawing converting waiting < <(sed -E 's/.*: ([0-9.]+) s drawing, ([0-9.]+) s converting, ([0-9.]+) s waiting.*/\1 \2 \3/' <<<"$best_line")
  total=$(awk -v w="$best" 'BEGIN { print w / 1000 }')
  share() { awk -v part="$1" -v whole="$total" 'BEGIN { printf "%.0f%%", 100 * part / whole }'; }
  printf '%-6s %16.2f %10.2f %10s %10s %10s %14.2f %10.1f\n' "$extension" \
    "$(awk -v w="$best" 'BEGIN { print 10000 / w }')" "$total" "$(share "$drawing")" "$(share "$converting")" \
    "$(share "$waiting")" "$processor" "$(awk -v s="$size" 'BEGIN { print s / 1e6 }')"
done

echo
echo "memory over a recording of $memory_seconds s of video (.webm, 1920x1080, 30 figures, CPUs $cpus):"
taskset -c "$cpus" "$program" --record "$work/long.webm" --size 1920x1080 --duration "$memory_seconds" \
  --figures 30 --seed 1 &
pid=$!
samples=()
elapsed=0
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  if [ -n "$rss" ] && [ "$elapsed" -ge 10 ]; then samples+=("$rss"); fi
  sleep 5
  elapsed=$((elapsed + 5))
done
wait "$pid"
if [ "${#samples[@]}" -gt 0 ]; then
  sorted=$(printf '%s\n' "${samples[@]}" | sort -n)
  median=$(sed -n "$(( (${#samples[@]} + 1) / 2 ))p" <<<"$sorted")
  printf 'resident memory, MB: first %.0f, median %.0f, largest %.0f (%d samples over %d s of wall time)\n' \
    "$(awk -v k="${samples[0]}" 'BEGIN { print k / 1024 }')" "$(awk -v k="$median" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$(tail -n1 <<<"$sorted")" 'BEGIN { print k / 1024 }')" "${#samples[@]}" "$elapsed"
  echo "samples (MB): $(printf '%s\n' "${samples[@]}" | awk '{ printf "%.0f ", $1 / 1024 }')"
fi
