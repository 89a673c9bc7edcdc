#!/usr/bin/env bash
# The show played twice in one process (--loop 2), recorded offline to a folder: the second run starts as
# the first did, so its frames equal the first run's pixel for pixel, and its sound equals the first's up
# to the player's dither (at most 2 steps of 16 bits).
set -euo pipefail
velmora=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
env -u DISPLAY SDL_VIDEODRIVER=dummy "$velmora" --record "$out/rec" --loop 2 --part 4 --fps 10 >/dev/null
(cd "$out/rec" && identify -format '%# %f\n' frame_*.png) >"$out/hashes"
python3 - "$out/hashes" "$out/rec/music.wav" <<'PY'
import array, sys, wave
frames = [line.split()[0] for line in open(sys.argv[1])]
n = len(frames)
if n < 20 or n % 2:
    sys.exit(f"loop runs: {n} frames, not two runs of equal length")
half = n // 2
differ = [i for i in range(half) if frames[i] != frames[half + i]]
if differ:
    sys.exit(f"loop runs: {len(differ)} of {half} frames of the second run differ from the first (first: {differ[0]})")
w = wave.open(sys.argv[2])
sound = array.array("h", w.readframes(w.getnframes()))
if w.getnframes() != n * w.getframerate() // 10:
    sys.exit(f"loop runs: {w.getnframes()} sound frames for {n} pictures")
h = len(sound) // 2
worst = max(abs(sound[i] - sound[h + i]) for i in range(h))
if worst > 2:
    sys.exit(f"loop runs: the second run's sound differs from the first by up to {worst}")
print(f"loop runs: two runs of {half} frames, identical; sound alike within {worst}")
PY
