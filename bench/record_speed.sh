#!/usr/bin/env bash
# How fast a recording to video goes and how large it gets: the program records (by default the whole show
# at its default settings) to an .mp4, and this prints the frames, the wall time against the show's own
# length, frames per second, the processor time of the program and its encoder together, the file's size,
# and the machine's load when it began (other work on the machine slows the wall time, not the processor
# time: with two idle cores the wall time is about the larger of the processor time over two and the
# program's own share).
# Usage: bench/record_speed.sh [VELMORA] [OPTIONS...]   e.g. bench/record_speed.sh build/velmora --part 6
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
velmora=$(realpath "${1:-$root/build/velmora}")
shift || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
read -r load _ </proc/loadavg
/usr/bin/time -f '%e %U %S' -o "$work/time" env -u DISPLAY SDL_VIDEODRIVER=dummy \
  "$velmora" --record "$work/show.mp4" "$@" >"$work/out.txt"
python3 - "$work" "$load" "$(nproc)" "$*" <<'PY'
import os, re, sys
work, load, cores, options = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
wall, user, system = map(float, open(f"{work}/time").read().split()[-3:])
summary = open(f"{work}/out.txt").read()
m = re.search(r"recorded (\d+) frames .* at (\d+) frames/s", summary)
frames, fps = int(m.group(1)), int(m.group(2))
show = frames / fps
size = os.path.getsize(f"{work}/show.mp4") / 1e6
cpu = user + system
print(f"options        {options or '(defaults)'}")
print(f"frames         {frames} ({show:.1f} s of show at {fps} frames/s)")
print(f"wall time      {wall:.1f} s = {wall / show:.2f} x the show's length ({frames / wall:.1f} frames/s)")
print(f"processor time {cpu:.1f} s ({user:.1f} user, {system:.1f} system) = {cpu / 2 / show:.2f} x the show on two cores")
print(f"file           {size:.1f} MB ({size * 8 / show:.2f} Mbit/s)")
print(f"load at start  {load:.2f} on {cores} cores")
PY
