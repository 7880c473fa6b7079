#!/usr/bin/env bash
# Makes the README's pictures under a private Xvfb server: docs/screenshot.png,
# the program in the middle of a run of twelve figures, and
# docs/animation.webp, a few seconds of that run at half size, small enough
# for a phone. Builds first if needed.
# Usage: scripts/screenshot.sh [path/to/dedurovaz]
#        (ANIMATION_SECONDS, default 4; ANIMATION_WIDTH, default 640)
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/app/dedurovaz}
[ -x "$program" ] || scripts/setup.sh
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages xvfb, xdotool, imagemagick)" >&2; exit 1; }
done
seconds=${ANIMATION_SECONDS:-4}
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

# As many frames as the screen grabs allow in the given time; each is shown
# for the average time between two grabs.
start=$(date +%s%N)
frames=0
while [ $(($(date +%s%N) - start)) -lt $((seconds * 1000000000)) ]; do
  import -window root "$work/frame-$(printf %04d "$frames").png"
  frames=$((frames + 1))
done
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
delay=$((elapsed_ms / frames / 10)) # in hundredths of a second
convert -delay "$delay" -loop 0 "$work"/frame-*.png -resize "${width}x" \
  -define webp:lossless=false -quality 70 -define webp:method=6 docs/animation.webp
echo "wrote docs/animation.webp: $frames frames in $elapsed_ms ms, $(stat -c %s docs/animation.webp) bytes"
