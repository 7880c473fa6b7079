#!/usr/bin/env bash
# Makes the README's pictures under a private Xvfb server: docs/screenshot.png,
# the program in the middle of a run of twelve figures, and
# docs/animation.webp, a few seconds of that run at half size, small enough
# for a phone. Builds first if needed.
# Usage: scripts/screenshot.sh [path/to/dedurovaz]
#        (ANIMATION_SECONDS, default 4; ANIMATION_FPS, default 15;
#         ANIMATION_WIDTH, default 640)
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/app/dedurovaz}
[ -x "$program" ] || scripts/setup.sh
for tool in Xvfb xdotool import convert xwd; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages xvfb, xdotool, imagemagick, x11-apps)" >&2; exit 1; }
done
seconds=${ANIMATION_SECONDS:-4}
fps=${ANIMATION_FPS:-15}
width=${ANIMATION_WIDTH:-640}

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source scripts/xvfb.sh
start_xvfb "$work" || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Dedurovaz$' | head -n1)
sleep 1

# Twelve figures: the count box is at 216, 320, the run-time box at 208, 360
# and the start button at 32, 400. The run lasts long enough for both
# pictures.
xdotool mousemove --window "$window" 232 333 click --repeat 3 1
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" 12
xdotool mousemove --window "$window" 228 372 click --repeat 3 1
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" $((seconds + 10))
xdotool mousemove --window "$window" 84 416 click 1
sleep 2
mkdir -p docs
import -window root docs/screenshot.png
echo "wrote docs/screenshot.png"

# ANIMATION_FPS frames a second where the screen grabs keep up (xwd's raw
# dumps are several times quicker than import); each frame is shown for the
# average time between two grabs.
interval_ns=$((1000000000 / fps))
start=$(date +%s%N)
frames=0
while [ $(($(date +%s%N) - start)) -lt $((seconds * 1000000000)) ]; do
  xwd -root -silent -out "$work/frame-$(printf %04d "$frames").xwd"
  frames=$((frames + 1))
  wait_ns=$((start + frames * interval_ns - $(date +%s%N)))
  if [ "$wait_ns" -gt 0 ]; then sleep "$(printf '0.%09d' "$wait_ns")"; fi
done
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
delay=$(((elapsed_ms + frames * 5) / (frames * 10))) # in hundredths of a second, rounded
convert -delay "$delay" -loop 0 "$work"/frame-*.xwd -resize "${width}x" \
  -define webp:lossless=false -quality 70 -define webp:method=6 docs/animation.webp
echo "wrote docs/animation.webp: $frames frames in $elapsed_ms ms, $(stat -c %s docs/animation.webp) bytes"
