#!/usr/bin/env bash
# The real program's command line, run without any display: --help and
# --version answer on standard output with status 0, a bad option gets one
# line and status 2, a missing or unreachable display one line and status
# 1, never a signal, a missing platform plugin is named, and no failed start
# leaves anything in the temporary directory.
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
expect "a display nobody serves" 1 "" "cannot open the display" -- DISPLAY=:4711 QT_QPA_PLATFORM=xcb --
expect "a Wayland display nobody serves" 1 "" "cannot open the display" \
  -- WAYLAND_DISPLAY=dedurovaz-nobody-here QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$work" -- --

# A foreign window needs X11, whatever platform is named: said before Qt
# is asked for a display.
expect "--root on the Wayland platform" 1 "" "--root draws into an X11 window and needs X11" -- DISPLAY=:4711 -- \
  -platform wayland --root
expect "--window-id on the offscreen platform" 1 "" "not the platform 'offscreen'" -- DISPLAY=:4711 -- \
  -platform offscreen --window-id 0x400001
# Values in error lines: one line, no control character reaches the
# terminal, and a long value is cut.
expect "a line end in a value" 2 "" "not '5\\\\n6'" -- DISPLAY=:4711 -- --root --seconds $'5\n6'
expect "an escape sequence in a value" 2 "" "not '\\\\x1b\\[2J'" -- DISPLAY=:4711 -- --root --figures $'\e[2J'
# (100,000 characters: one argument may hold at most 128 KiB.)
expect "a long value" 2 "" "not '7\\{64\\}\\.\\.\\.'" -- DISPLAY=:4711 -- --root --seed "$(printf '7%.0s' $(seq 100000))"
if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$work/err" || [ "$(wc -c <"$work/err")" -gt 400 ]; then
  echo "FAIL the line of a long value is $(wc -c <"$work/err") bytes or holds a control character"
  failures=$((failures + 1))
fi
# Leading zeros count for nothing in every option: these starts get past
# the command line to the display, which nobody serves.
expect "leading zeros in every number" 1 "" "cannot open the display" -- DISPLAY=:4711 QT_QPA_PLATFORM=xcb -- \
  --root --seconds 0005 --figures 00030 --seed 000000000000000000001 --window-id 0x0000400001
# An argument that is no option is refused with any option.
expect "--version with an argument" 2 "" "unexpected argument 'extra'" -- -- --version extra
expect "--help with an argument" 2 "" "unexpected argument 'extra'" -- -- --help extra
expect "--help with an unknown option" 2 "" "Unknown option 'bogus'" -- -- --help --bogus

# A platform plugin Qt does not have is no display problem: the line names
# the plugin, and Qt's own message, which names the plugins there are,
# follows it.
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4711 timeout 20 "$program" -platform nosuch \
  >"$work/out" 2>"$work/err"
got=$?
if [ "$got" -eq 1 ] && grep -q 'no platform plugin "nosuch"' "$work/err" &&
  grep -q 'Available platform plugins are: .*xcb' "$work/err" && ! grep -q 'cannot open the display' "$work/err"; then
  echo "ok   a platform plugin that is missing"
else
  echo "FAIL a platform plugin that is missing: status $got"
  sed 's/^/  err: /' "$work/err"
  failures=$((failures + 1))
fi

# Its name is the user's: shown escaped, in the line and in Qt's message.
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4711 timeout 20 "$program" -platform $'no\e[1msuch\a' \
  >"$work/out" 2>"$work/err"
got=$?
if [ "$got" -eq 1 ] && grep -qF 'no platform plugin "no\x1b[1msuch\x07"' "$work/err" &&
  ! LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$work/err"; then
  echo "ok   a missing platform plugin's name with control characters"
else
  echo "FAIL a missing platform plugin's name with control characters: status $got"
  sed -n l "$work/err" | sed 's/^/  err: /'
  failures=$((failures + 1))
fi

# Nothing is left in the temporary directory after a start that fails,
# whether XDG_RUNTIME_DIR is unset or names nothing Qt can use.
: >"$work/a-file"
runtimes=(unset "$work/missing" "$work/a-file")
# Another user's folder, where it can be staged (as root).
if mkdir "$work/others" && chown 65534 "$work/others" 2>/dev/null; then runtimes+=("$work/others"); fi
for runtime in "${runtimes[@]}"; do
  for start in "DISPLAY=:4711 QT_QPA_PLATFORM=xcb" "DISPLAY=:4711 QT_QPA_PLATFORM=nosuch" \
    "WAYLAND_DISPLAY=dedurovaz-nobody-here QT_QPA_PLATFORM=wayland"; do
    temporary=$(mktemp -d "$work/tmp.XXXXXX")
    runtime_setting=(-u XDG_RUNTIME_DIR)
    [ "$runtime" = unset ] || runtime_setting=("XDG_RUNTIME_DIR=$runtime")
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${runtime_setting[@]}" TMPDIR="$temporary" $start \
      timeout 20 "$program" >/dev/null 2>&1
    left=$(ls -A "$temporary")
    if [ -n "$left" ]; then
      echo "FAIL $start with XDG_RUNTIME_DIR $runtime left: $left"
      failures=$((failures + 1))
    else
      echo "ok   nothing left: $start, XDG_RUNTIME_DIR $runtime"
    fi
  done
done

[ "$failures" -eq 0 ] || exit 1
echo PASS
