#!/usr/bin/env bash
# Installs the Debian packages the project builds, runs and tests with; only those that are missing.
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  libsdl2-dev zlib1g-dev libpng-dev libopenmpt-dev libcairo2-dev libpango1.0-dev libgtk-3-dev fonts-dejavu-core
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth openbox xdotool imagemagick unzip python3 openmpt123 ffmpeg pulseaudio pulseaudio-utils
  desktop-file-utils appstream man-db dpkg-dev
)
source "$(dirname "$0")/install_missing.sh"
install_missing "${packages[@]}"
