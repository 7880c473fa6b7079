#!/usr/bin/env bash
# The termination signals at moments from 0 to 100 ms after the start, under
# a real X server (early_signals.py says what is checked). Skipped (77)
# where Xvfb or python3 is missing.
# Usage: early_signals.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: early_signals.sh path/to/dedurovaz}
for tool in Xvfb python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb "$work" || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
python3 "$(dirname "$0")/early_signals.py" "$program"
