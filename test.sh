#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# Extra arguments go to ctest (for example -R engine).
set -euo pipefail
cd "$(dirname "$0")"
cmake_options=()
if [ -n "${CI:-}" ]; then cmake_options+=(-DDEDUROVAZ_WERROR=ON); fi
scripts/setup.sh test "${cmake_options[@]}"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --no-tests=error --timeout 300 -j "$(nproc)" "$@"
