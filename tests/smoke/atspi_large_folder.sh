#!/usr/bin/env bash
# The directory list opened on a folder of 60,000 folders with the AT-SPI
# bus and registry running, as they do for a screen reader: the window must
# answer every accessibility call within a second while the list fills
# (tests/smoke/atspi_large_folder.py). Skipped (77) where Xvfb, D-Bus, the
# AT-SPI bus or Python's pyatspi are missing.
# Usage: atspi_large_folder.sh path/to/dedurovaz [folders]
set -uo pipefail

program=${1:?usage: atspi_large_folder.sh path/to/dedurovaz [folders]}
folders=${2:-60000}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../../scripts/xvfb.sh"
# Everything else runs inside a D-Bus session of its own.
in_atspi_session "$0" "$program" "$folders"
xvfb_session
mkdir -p "$work/start/many"
(cd "$work/start/many" && seq -f 'folder%05g' 1 "$folders" | xargs mkdir) || fail "could not make $folders folders"
start_xvfb
start_helper "$DEDUROVAZ_ATSPI_LAUNCHER" --launch-immediately
TMPDIR="$work/start" QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_program "$program"

"$DEDUROVAZ_ATSPI_PYTHON" "$here/atspi_large_folder.py" "$folders" ||
  fail "the accessibility calls (program log: $(tail -c 2000 "$work/program.log"))"
kill -TERM "$program_pid"
await_program 5 || fail "SIGTERM did not end the program with status 0 within 5 s: $program_status"
echo "PASS"
