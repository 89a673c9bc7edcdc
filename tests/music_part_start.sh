#!/usr/bin/env bash
# A start at any part sounds as the whole show does there: the show's sound recorded offline from part N
# (N = 1..6) equals, over its first 4 s, the whole show's recording from where part N begins, the difference
# at least 40 dB under the signal. Pads gliding on from a note struck long before, held notes, ringing drums
# and releases all count: a voice that the start loses or cuts short shows up here.
# Usage: tests/music_part_start.sh VELMORA (music.xm and data.wef beside it)
set -euo pipefail
velmora=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
record() {  # record DIR [part]: the show's sound into DIR/music.wav, one frame a second (only the sound counts)
  mkdir -p "$1"
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 300 "$velmora" --record "$1" --fps 1 ${2:+--part "$2"} >/dev/null
  rm -f "$1"/*.png
}
record "$work/whole"
for n in 1 2 3 4 5 6; do record "$work/part$n" "$n"; done
python3 - "$work" "$here/../src/common/marks.h" <<'PY'
import array, math, re, struct, sys

work, marks = sys.argv[1], sys.argv[2]
RATE = 48000
ROW = 6 * int(RATE * 2.5 / 156)  # the player renders whole samples per tick: 769 a tick at 156 BPM
SECONDS = 4
LIMIT = -40.0


def samples(path):
    """The interleaved 16-bit samples of a WAV file's data chunk."""
    data = open(path, "rb").read()
    pos = 12
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        if kind == b"data":
            a = array.array("h")
            a.frombytes(data[pos + 8:pos + 8 + size])
            return a
        pos += 8 + size + (size & 1)
    sys.exit(f"{path}: no data chunk")


beats = [int(b) for b in re.findall(r'\{"\w+",\s*(\d+),', open(marks).read())]
whole = samples(f"{work}/whole/music.wav")
failed = False
for n in range(1, len(beats)):
    start = 4 * sum(beats[:n]) * ROW * 2
    count = SECONDS * RATE * 2
    reference = whole[start:start + count]
    heard = samples(f"{work}/part{n}/music.wav")[:count]
    if len(reference) < count or len(heard) < count:
        sys.exit(f"part {n}: recording shorter than {SECONDS} s")
    signal = sum(x * x for x in reference)
    error = sum((x - y) ** 2 for x, y in zip(reference, heard))
    level = 10 * math.log10(error / signal) if error else -math.inf
    print(f"part {n}: first {SECONDS} s differ from the whole show's by {level:.1f} dB")
    failed = failed or signal == 0 or level > LIMIT
sys.exit(1 if failed else 0)
PY
