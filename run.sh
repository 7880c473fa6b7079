#!/usr/bin/env bash
# Installs what is missing, builds, and starts Dedurovaz.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh run
exec build/app/dedurovaz "$@"
