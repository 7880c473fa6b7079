#!/usr/bin/env bash
# Makes the README's pictures: docs/screenshot.png, the program's window in
# the middle of a run of twelve figures under a private Xvfb server, and
# docs/animation.webp, a few seconds of the show recorded by the program
# itself (--record), frame by frame at 60 a second and small enough for a
# phone. Builds first if needed.
# Usage: scripts/screenshot.sh [path/to/dedurovaz]
#        (ANIMATION_SECONDS, default 3; ANIMATION_SIZE, default 640x360;
#         ANIMATION_FIGURES, default 8; ANIMATION_SEED, default 20)
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/app/dedurovaz}
[ -x "$program" ] || scripts/setup.sh run
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages xvfb, xdotool, imagemagick)" >&2; exit 1; }
done
seconds=${ANIMATION_SECONDS:-3}
size=${ANIMATION_SIZE:-640x360}
figures=${ANIMATION_FIGURES:-8}
seed=${ANIMATION_SEED:-20}

mkdir -p docs
# The animation needs no display: the show drawn in memory, every frame.
"$program" --record docs/animation.webp --size "$size" --duration "$seconds" --figures "$figures" --seed "$seed"
echo "wrote docs/animation.webp: $seconds s of the show at $size, $(stat -c %s docs/animation.webp) bytes"

source scripts/xvfb.sh
xvfb_session
start_xvfb
start_program "$program"
find_window
sleep 1

# Twelve figures, by the access keys of the count box's label, the run-time
# box's label and the start button.
xdotool key alt+f ctrl+a
xdotool type 12
xdotool key alt+r ctrl+a
xdotool type 10
xdotool key alt+c
sleep 2
import -window root docs/screenshot.png
echo "wrote docs/screenshot.png"
