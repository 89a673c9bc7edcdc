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
# Another installation may hold apt's lock for a while: wait for it rather than fail.
apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
