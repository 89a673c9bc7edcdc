#!/usr/bin/env bash
# The whole show recorded offline to one video file at scale 1: a 320x240 picture stream and a sound stream, as long
# as the show. The file goes into a folder that does not exist yet, named with a space and a quote.
set -euo pipefail
velmora=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
video="$out/new/Ship's log/show.mp4"
env -u DISPLAY SDL_VIDEODRIVER=dummy timeout 600 "$velmora" --record "$video" --fps 15 --video-scale 1
ffprobe -v error -show_entries stream=codec_type,width,height,duration -of csv=p=0 "$video" | tee "$out/streams"
python3 - "$out/streams" <<'PY'
import sys
rows = [l.strip().split(",") for l in open(sys.argv[1]) if l.strip()]
video = [r for r in rows if r[0] == "video"]
audio = [r for r in rows if r[0] == "audio"]
assert len(video) == 1 and len(audio) == 1, rows
assert video[0][1:3] == ["320", "240"], video
show = 556 * 60 / 156
for r in video + audio:
    assert abs(float(r[-1]) - show) < 1.0, (r, show)
print("video: one 320x240 stream and one sound stream of", round(show, 1), "s")
PY
