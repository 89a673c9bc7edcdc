#!/usr/bin/env bash
# Installs what the browser's build and its tests use, only what is missing: Debian's emscripten (with the
# node modules it needs), Chromium, and Node.js with npm for the test driver.
set -euo pipefail
packages=(emscripten chromium dpkg-dev)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
