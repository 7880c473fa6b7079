#!/usr/bin/env bash
# The real program's accessibility tree, read through AT-SPI under a private
# X server and a private D-Bus session (tests/smoke/atspi_tree.py says what
# is checked), then Ctrl+Q, which must end the program. Skipped (77) where
# Xvfb, D-Bus, the AT-SPI bus or Python's pyatspi are missing.
# Usage: atspi_tree.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: atspi_tree.sh path/to/dedurovaz}
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "SKIP: $*"
  exit 77
}

if [ -z "${DEDUROVAZ_ATSPI_SESSION:-}" ]; then
  command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed (package xvfb)"
  command -v xdotool >/dev/null 2>&1 || skip "xdotool is not installed"
  command -v dbus-run-session >/dev/null 2>&1 || skip "dbus-run-session is not installed (package dbus)"
  launcher=
  for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
  done
  [ -n "$launcher" ] || skip "the AT-SPI bus launcher is missing (package at-spi2-core)"
  python=
  for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import pyatspi' >/dev/null 2>&1; then
      python=$candidate
      break
    fi
  done
  [ -n "$python" ] || skip "Python's pyatspi is missing (package python3-pyatspi)"
  # Everything else runs inside a D-Bus session of its own.
  DEDUROVAZ_ATSPI_SESSION=1 DEDUROVAZ_ATSPI_LAUNCHER=$launcher DEDUROVAZ_ATSPI_PYTHON=$python \
    exec dbus-run-session -- "$0" "$program" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

work=$(mktemp -d)
xvfb_pid=
bus_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

source "$here/../../scripts/xvfb.sh"
start_xvfb "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

"$DEDUROVAZ_ATSPI_LAUNCHER" --launch-immediately >"$work/bus.log" 2>&1 &
bus_pid=$!

QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$work/program.log" 2>&1 &
program_pid=$!

"$DEDUROVAZ_ATSPI_PYTHON" "$here/atspi_tree.py" || fail "the accessibility tree (program log: $(cat "$work/program.log"))"

window=$(timeout 10 xdotool search --onlyvisible --name '^Dedurovaz$' | head -n1)
[ -n "$window" ] || fail "no window named Dedurovaz"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" ctrl+q
for _ in $(seq 50); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && fail "Ctrl+Q did not end the program within 5 s"
wait "$program_pid"
status=$?
program_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status after Ctrl+Q"
echo "Ctrl+Q ended the program"
echo "PASS"
