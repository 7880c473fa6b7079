#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the Debian packages the
# project needs when some are missing, then configures and builds in build/.
# Usage: scripts/setup.sh [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make pkg-config librsvg2-bin
  qt6-base-dev libgl-dev libxcb1-dev libxcb-shm0-dev libx11-dev
  libgtest-dev libbenchmark-dev
  xvfb xdotool imagemagick x11-utils x11-apps fonts-dejavu-core python3
  dbus at-spi2-core python3-pyatspi
  openbox x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy
  fuse3 libfuse3-dev
  xscreensaver procps weston qt6-wayland
)

scripts/install_packages.sh "${packages[@]}"

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
