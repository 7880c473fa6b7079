#!/usr/bin/env bash
# The real program's command line, run without any display: --help and
# --version answer on standard output with status 0, a bad option gets one
# line and status 2, and a missing or unreachable display one line and
# status 1, never a signal.
# Usage: command_line_program.sh path/to/dedurovaz
set -uo pipefail

program=${1:?usage: command_line_program.sh path/to/dedurovaz}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME STATUS STDOUT-PATTERN STDERR-PATTERN -- ENVIRONMENT... -- ARGUMENTS...
# An empty pattern means the stream must be empty; a stderr pattern must
# match a single line.
expect() {
  local name=$1 status=$2 out_pattern=$3 err_pattern=$4
  shift 5
  local environment=()
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${environment[@]}" \
    timeout 20 "$program" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  local problem=
  [ "$got" -eq "$status" ] || problem="status $got, not $status"
  if [ -z "$out_pattern" ]; then
    [ -s "$work/out" ] && problem+=" unexpected standard output"
  else
    grep -q -- "$out_pattern" "$work/out" || problem+=" standard output lacks '$out_pattern'"
  fi
  if [ -z "$err_pattern" ]; then
    [ -s "$work/err" ] && problem+=" unexpected standard error"
  else
    [ "$(wc -l <"$work/err")" -eq 1 ] || problem+=" standard error is not one line"
    grep -q -- "$err_pattern" "$work/err" || problem+=" standard error lacks '$err_pattern'"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL $name:$problem"
    sed 's/^/  out: /' "$work/out"
    sed 's/^/  err: /' "$work/err"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

expect "--help" 0 "^Usage: dedurovaz" "" -- -- --help
expect "-h" 0 "--version" "" -- -- -h
expect "--version" 0 "^dedurovaz [0-9]" "" -- -- --version
expect "an unknown option" 2 "" "Unknown option 'bogus'" -- -- --bogus
expect "an argument" 2 "" "unexpected argument" -- -- some-file.txt
expect "no display" 1 "" "no display" -- --
expect "a display nobody serves" 1 "" "cannot open the display" DISPLAY=:4711 QT_QPA_PLATFORM=xcb -- --
expect "a Wayland display nobody serves" 1 "" "cannot open the display" \
  WAYLAND_DISPLAY=dedurovaz-nobody-here QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$work" -- --

[ "$failures" -eq 0 ] || exit 1
echo PASS
