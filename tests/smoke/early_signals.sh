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
source "$(dirname "$0")/../../scripts/xvfb.sh"
xvfb_session
start_xvfb
python3 "$(dirname "$0")/early_signals.py" "$program" || fail "a signal early in the start"
