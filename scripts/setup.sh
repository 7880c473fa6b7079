#!/usr/bin/env bash
# Shared set-up of run.sh, test.sh and bench/run.sh: installs the Debian
# packages that the chosen use needs when some are missing, then configures
# and builds in build/ (or $BUILD_DIR).
#   run    building and running the program: only the program is built
#   test   and the test suite with the hosts it runs the program in
#   bench  and the benchmarks
# Usage: scripts/setup.sh run|test|bench [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

use=${1:-}
shift || true

run_packages=(
  cmake g++ make pkg-config librsvg2-bin
  qt6-base-dev libgl-dev libxcb1-dev libxcb-shm0-dev libx11-dev
  fonts-dejavu-core qt6-wayland
  libavformat-dev libavcodec-dev libavutil-dev
)
# The suite's own libraries, the X and Wayland servers, window manager,
# accessibility bus, file system and saver daemon it runs the program under.
test_packages=(
  libgtest-dev python3 procps
  xvfb xdotool imagemagick x11-utils x11-apps
  dbus dbus-x11 at-spi2-core python3-pyatspi
  openbox x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy
  fuse3 libfuse3-dev strace
  xscreensaver weston sway swayidle grim wtype mate-screensaver xsecurelock
  ffmpeg libwebp-dev
)
bench_packages=(libbenchmark-dev python3 procps xvfb)

case $use in
  run) packages=("${run_packages[@]}"); target=(--target dedurovaz) ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}"); target=() ;;
  bench) packages=("${run_packages[@]}" "${bench_packages[@]}"); target=() ;;
  *) echo "usage: scripts/setup.sh run|test|bench [cmake options...]" >&2; exit 2 ;;
esac

scripts/install_packages.sh "${packages[@]}"

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" "${target[@]}"
