#!/usr/bin/env bash
# Installs what the browser's build and its tests use, only what is missing: Debian's emscripten (with the
# node modules it needs), Chromium and Firefox ESR, PulseAudio for the browsers' sound in the tests, and
# Node.js with npm for the test driver.
set -euo pipefail
packages=(emscripten chromium firefox-esr pulseaudio pulseaudio-utils dpkg-dev)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
source "$(dirname "$0")/install_missing.sh"
install_missing "${packages[@]}"
