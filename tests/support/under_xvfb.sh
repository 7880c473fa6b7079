#!/usr/bin/env bash
# Runs a test program on Qt's xcb platform under a private Xvfb and gives
# its status; skipped (77) where Xvfb is missing.
# Usage: under_xvfb.sh PROGRAM [ARGUMENT...]
set -uo pipefail
source "$(dirname "$0")/../../scripts/xvfb.sh"
need_tools xvfb Xvfb
xvfb_session
start_xvfb
"$@"
