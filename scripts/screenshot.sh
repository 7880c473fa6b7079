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
[ -x "$program" ] || scripts/setup.sh run
for tool in Xvfb xdotool import convert xwd; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages xvfb, xdotool, imagemagick, x11-apps)" >&2; exit 1; }
done
seconds=${ANIMATION_SECONDS:-4}
fps=${ANIMATION_FPS:-15}
width=${ANIMATION_WIDTH:-640}

source scripts/xvfb.sh
xvfb_session
start_xvfb
start_program "$program"
find_window
sleep 1

# Twelve figures, by the access keys of the count box's label, the run-time
# box's label and the start button. The run lasts long enough for both
# pictures.
xdotool key alt+f ctrl+a
xdotool type 12
xdotool key alt+r ctrl+a
xdotool type $((seconds + 10))
xdotool key alt+c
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
