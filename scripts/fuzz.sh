#!/usr/bin/env bash
# Builds the libFuzzer targets (the sequential integer reader, and one engine
# frame drawn into the plane canvas) with clang and runs each for a bounded
# time. Installs clang and its fuzzer run-time when they
# are missing. New inputs found go to the build directory's corpus, never into
# the committed seeds; a failing input is written there too.
# Usage: scripts/fuzz.sh   (FUZZ_SECONDS per target, default 60; FUZZ_BUILD_DIR,
# default build-fuzz; FUZZ_TARGETS, default both)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make clang libclang-rt-14-dev qt6-base-dev pkg-config libxcb1-dev libxcb-shm0-dev libx11-dev)

scripts/install_packages.sh "${packages[@]}"

build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
CXX=clang++ cmake -S tests/fuzz -B "$build_dir" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

targets=${FUZZ_TARGETS:-"sequential_input engine_frame"}

for target in $targets; do
  case $target in
    sequential_input)
      corpus=$build_dir/corpus seeds=tests/fuzz/corpus
      options=(-max_len=4096 -dict=tests/fuzz/sequential_input.dict) ;;
    engine_frame)
      corpus=$build_dir/engine_frame_corpus seeds=tests/fuzz/engine_frame_corpus
      options=(-max_len=1024) ;;
    *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
  esac
  echo "--- ${target}_fuzz for ${FUZZ_SECONDS:-60} s"
  mkdir -p "$corpus"
  "$build_dir/${target}_fuzz" \
    -max_total_time="${FUZZ_SECONDS:-60}" \
    "${options[@]}" \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -artifact_prefix="$build_dir/${target}-" \
    -print_final_stats=1 \
    "$corpus" "$seeds"
done
