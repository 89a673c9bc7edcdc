#!/usr/bin/env bash
# Renders the show's music as heard, through the program offline, and draws two spectrograms of it:
# docs/music_sonogram.png (the whole piece) and docs/music_dist_sonogram.png (the dist part,
# beats 140-252 at 60/156 s a beat). Prints the loudness summary of the render too.
# Usage: tools/sonogram.sh [build dir holding velmora, data.wef and music.xm]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Ten frames a second is plenty: only the sound is kept.
(cd "$build" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./velmora --record "$work" --fps 10 >/dev/null)
rm -f "$work"/*.png
wav="$work/music.wav"
[ -s "$wav" ] || { echo "no music.wav in the render" >&2; exit 1; }
mkdir -p "$root/docs"
ffmpeg -hide_banner -loglevel error -y -i "$wav" \
  -lavfi "showspectrumpic=s=1200x600:legend=1:scale=log" "$root/docs/music_sonogram.png"
start=$(python3 -c "print(140 * 60 / 156)")
end=$(python3 -c "print(252 * 60 / 156)")
ffmpeg -hide_banner -loglevel error -y -i "$wav" \
  -lavfi "atrim=start=$start:end=$end,asetpts=PTS-STARTPTS,showspectrumpic=s=1200x600:legend=1:scale=log" \
  "$root/docs/music_dist_sonogram.png"
ffmpeg -hide_banner -nostats -i "$wav" -af ebur128=peak=true -f null - 2>&1 | grep -A 14 Summary || true
echo "wrote docs/music_sonogram.png and docs/music_dist_sonogram.png"
