#!/usr/bin/env bash
# Renders the show's music as heard, through the program offline, and draws three spectrograms of it:
# docs/music_sonogram.png (the whole piece), docs/music_dist_sonogram.png (the dist part, beats 140-252
# at 60/156 s a beat) and docs/music_finale_sonogram.png (the scroller, beats 500-556, and the closing
# bars). Prints the loudness summary of the render too.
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
# part FIRST_BEAT LAST_BEAT PICTURE: the spectrogram of the beats first..last.
part() {
  local start end
  start=$(python3 -c "print($1 * 60 / 156)")
  end=$(python3 -c "print($2 * 60 / 156)")
  ffmpeg -hide_banner -loglevel error -y -i "$wav" \
    -lavfi "atrim=start=$start:end=$end,asetpts=PTS-STARTPTS,showspectrumpic=s=1200x600:legend=1:scale=log" "$3"
}
part 140 252 "$root/docs/music_dist_sonogram.png"
part 500 564 "$root/docs/music_finale_sonogram.png"
ffmpeg -hide_banner -nostats -i "$wav" -af ebur128=peak=true -f null - 2>&1 | grep -A 14 Summary || true
echo "wrote docs/music_sonogram.png, docs/music_dist_sonogram.png and docs/music_finale_sonogram.png"
