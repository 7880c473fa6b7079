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

skip() {
  echo "SKIP: $*"
  exit 77
}

if [ -z "${DEDUROVAZ_ATSPI_SESSION:-}" ]; then
  command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed (package xvfb)"
  command -v xdotool >/dev/null 2>&1 || skip "xdotool is not installed"
  command -v dbus-run-session >/dev/null 2>&1 || skip "dbus-run-session is not installed (package dbus)"
  source "$here/../../scripts/xvfb.sh"
  find_atspi_tools || skip "$atspi_missing"
  # Everything else runs inside a D-Bus session of its own.
  DEDUROVAZ_ATSPI_SESSION=1 DEDUROVAZ_ATSPI_LAUNCHER=$atspi_launcher DEDUROVAZ_ATSPI_PYTHON=$atspi_python \
    exec dbus-run-session -- "$0" "$program" "$script" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

source "$here/../../scripts/xvfb.sh"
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
