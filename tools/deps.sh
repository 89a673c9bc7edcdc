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
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
