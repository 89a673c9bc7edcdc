#!/usr/bin/env bash
# Offline shots need no display: two show times give two 320x240 PNG files, and the program exits 0.
set -euo pipefail
velmora=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout 120 "$velmora" --shot 1,2 --out "$out"
python3 - "$out" <<'PY'
import struct, sys, pathlib
files = sorted(pathlib.Path(sys.argv[1]).glob("*.png"))
assert len(files) == 2, files
for f in files:
    data = f.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f
    w, h = struct.unpack(">II", data[16:24])
    assert (w, h) == (320, 240), (f, w, h)
print("offline shots:", ", ".join(f.name for f in files))
PY
