#!/usr/bin/env bash
# Plays the show in a window, or explains what to do on a machine without a display.
set -u
build=${1:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the show cannot open a window.
Offline, it can still write its frames as pictures, e.g.:
  $build/velmora --shot 1,2,3 --out shots
MSG
  exit 1
fi
exec "$build/velmora" --window
