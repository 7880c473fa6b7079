#!/usr/bin/env bash
# The real program's accessibility tree, read and driven through AT-SPI
# under a private X server and a private D-Bus session by a Python script
# (tests/smoke/atspi_tree.py, which says what is checked, or the one given),
# then Ctrl+Q, which must end the program. Skipped (77) where Xvfb, D-Bus,
# the AT-SPI bus or Python's pyatspi are missing.
# Usage: atspi_tree.sh path/to/dedurovaz [script.py]
set -uo pipefail

program=${1:?usage: atspi_tree.sh path/to/dedurovaz [script.py]}
here=$(cd "$(dirname "$0")" && pwd)
script=${2:-$here/atspi_tree.py}

source "$here/../../scripts/xvfb.sh"
# Everything else runs inside a D-Bus session of its own.
in_atspi_session "$0" "$program" "$script"
xvfb_session
start_xvfb
start_helper "$DEDUROVAZ_ATSPI_LAUNCHER" --launch-immediately
QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_program "$program"

"$DEDUROVAZ_ATSPI_PYTHON" "$script" || fail "the accessibility tree (program log: $(cat "$work/program.log"))"

find_window
xdotool key ctrl+q
await_program 5 || fail "Ctrl+Q did not end the program with status 0 within 5 s: $program_status"
echo "Ctrl+Q ended the program"
echo "PASS"
