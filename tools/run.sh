#!/usr/bin/env bash
# Plays the show: the setup dialog first, then the driver chosen there; on a machine without a display,
# records it to a video file instead.
set -u
build=${1:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  video="$(cd "$build" && pwd)/velmora.mp4"
  echo "There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set): recording the show instead." >&2
  SDL_VIDEODRIVER=dummy "$build/velmora" --record "$video" || exit 1
  echo "The show is in $video"
  echo "Single frames: $build/velmora --shot 10,60,120 --out shots"
  exit 0
fi
exec "$build/velmora"
