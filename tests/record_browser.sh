#!/usr/bin/env bash
# A recording for today's screens: --part 6 to an .mp4 at the default scale of 4 plays in Debian's Chromium
# (a <video> element loads it, reports 1280x960 and its length, and plays), is H.264 in yuv420p with its
# index before its data, and a decoded frame is made of uniform 4x4 blocks within the codec's error (where
# blocks offset by two pixels are not).
# Usage: tests/record_browser.sh VELMORA WEB_BUILD
set -euo pipefail
velmora=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
web=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
server=
cleanup() { [ -n "$server" ] && { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }; rm -rf "$work"; }
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME"
(cd "$(dirname "$velmora")" && env -u DISPLAY SDL_VIDEODRIVER=dummy timeout 600 "$velmora" --record "$work/part6.mp4" --part 6 --fps 15 >/dev/null)
streams=$(ffprobe -v error -show_entries stream=codec_name,width,height,pix_fmt -of csv=p=0 "$work/part6.mp4")
echo "$streams"
grep -qx "h264,1280,960,yuv420p" <<<"$streams" || { echo "record: not H.264 1280x960 yuv420p" >&2; exit 1; }
python3 - "$work/part6.mp4" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
moov, mdat = data.find(b"moov"), data.find(b"mdat")
if not 0 < moov < mdat:
    sys.exit("record: the index (moov) is not before the data")
print("record: the index comes first, so the video plays while it loads")
PY
ffmpeg -v error -y -ss 10 -i "$work/part6.mp4" -frames:v 1 "$work/frame.png"
python3 - "$work/frame.png" "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from compare_frames import read_png
w, h, px = read_png(sys.argv[1])

def spreads(offset):
    out = []
    for by in range(offset, h - 3, 4):
        for bx in range(offset, w - 3, 4):
            block = [px[(by + y) * w + bx + x] for y in range(4) for x in range(4)]
            out.append(max(max(p[c] for p in block) - min(p[c] for p in block) for c in range(3)))
    return sorted(out)

aligned, shifted = spreads(0), spreads(2)
mean = sum(aligned) / len(aligned)
p99 = aligned[int(len(aligned) * 0.99)]
shifted_mean = sum(shifted) / len(shifted)
print(f"record: 4x4 blocks vary by {mean:.2f} on average (99% within {p99}); blocks offset by 2 pixels by {shifted_mean:.2f}")
if mean > 1.5 or p99 > 10 or shifted_mean < 3 * mean:
    sys.exit("record: the frame's pixels are not whole 4x4 blocks")
PY
# Served on this machine, played by the system's Chromium through the web tests' driver.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log"); [ -n "$port" ] && break; sleep 0.1; done
source "$here/web/driver.sh"
BROWSER=chromium web_driver "$web" video "http://127.0.0.1:$port" part6.mp4 | tee "$work/video.txt"
python3 - "$work/video.txt" <<'PY'
import json, sys
seen = json.loads(open(sys.argv[1]).read().strip().splitlines()[-1])
show = 56 * 60 / 156
ok = seen["width"] == 1280 and seen["height"] == 960 and abs(seen["duration"] - show) < 0.5
sys.exit(0 if ok else f"record: Chromium saw {seen}")
PY
echo "record: the recording plays in Chromium"
