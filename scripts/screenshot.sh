#!/usr/bin/env bash
# Makes docs/screenshot.png: the program in the middle of a run of twelve
# figures, under a private Xvfb server. Builds first if needed.
# Usage: scripts/screenshot.sh [path/to/dedurovaz]
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/app/dedurovaz}
[ -x "$program" ] || scripts/setup.sh
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages xvfb, xdotool, imagemagick)" >&2; exit 1; }
done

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

# Twelve figures: the count box is at 216, 320 and the start button at 32, 400.
xdotool mousemove --window "$window" 232 333 click --repeat 3 1
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" 12
xdotool mousemove --window "$window" 84 416 click 1
sleep 2
mkdir -p docs
import -window root docs/screenshot.png
echo "wrote docs/screenshot.png"
