#!/usr/bin/env bash
# Builds the libFuzzer target for the sequential integer reader with clang and
# runs it for a bounded time. Installs clang and its fuzzer run-time when they
# are missing. New inputs found go to the build directory's corpus, never into
# the committed seeds; a failing input is written there too.
# Usage: scripts/fuzz.sh   (FUZZ_SECONDS, default 60; FUZZ_BUILD_DIR, default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make clang libclang-rt-14-dev)

scripts/install_packages.sh "${packages[@]}"

build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
CXX=clang++ cmake -S tests/fuzz -B "$build_dir" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

mkdir -p "$build_dir/corpus"
"$build_dir/sequential_input_fuzz" \
  -max_total_time="${FUZZ_SECONDS:-60}" \
  -max_len=4096 \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -dict=tests/fuzz/sequential_input.dict \
  -artifact_prefix="$build_dir/" \
  -print_final_stats=1 \
  "$build_dir/corpus" tests/fuzz/corpus
