#!/usr/bin/env bash
# Installs the Debian packages the Windows build and its tests need: the mingw-w64 cross compiler (posix
# threads, for std::thread and std::mutex), Wine to run the result, the tools that fetch and unpack the
# libraries' Debian sources, and the virtual desktop of the tests. Only those that are missing.
set -euo pipefail
packages=(
  cmake make pkg-config dpkg-dev xz-utils bzip2 debian-archive-keyring
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64
  xvfb xauth openbox xdotool imagemagick python3
)
source "$(dirname "$0")/install_missing.sh"
install_missing "${packages[@]}"
