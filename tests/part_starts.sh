#!/usr/bin/env bash
# A start at a part is the whole show at that point: for each part N, the frames of `--part N` at two
# times t equal the whole show's frames at that part's start + t (offline, so both are exact). Where a
# part begins in the whole show comes from its --stats (the part lengths on the show clock).
# Times are frames at 60 a second: whole multiples of three (50 ms, whole milliseconds on the clock either
# way) taken half a frame later, so that both runs pick the same frame. The raytracer shows at each frame
# the time it worked out at the frame before, so its frames come one after a multiple of three. The times
# keep clear of the marks inside the parts, which the whole show hears up to a frame apart from a start
# there (its first frame of a part comes up to a frame after the part's mark). The landscape's first
# frames show the morph part's last one through the blocks not yet drawn.
set -euo pipefail
velmora=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$(dirname "$velmora")"
run() { env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$velmora" "$@"; }

# Part N: two frames after its start.
frames=([1]="30 1200" [2]="31 601" [3]="30 720" [4]="30 900" [5]="30 480" [6]="30 720")
seconds() { python3 -c "print(f'{$1 + ($2 + 0.5) / 60:.6f}')"; }

run --shot 215 --out "$work/whole_stats" --stats >"$work/stats.txt" 2>&1
starts=$(python3 - "$work/stats.txt" <<'PY'
import re, sys
line = re.search(r"part lengths in show time.*", open(sys.argv[1]).read()).group(0)
lengths = [float(x) for x in re.findall(r" \w+ ([\d.]+) s \(", line)]
acc, out = 0.0, []
for n in range(7):
    out.append(f"{acc:.3f}")
    if n < len(lengths):
        acc += lengths[n]
print(" ".join(out))
PY
)
read -r -a start <<<"$starts"
shots=()
for n in 1 2 3 4 5 6; do
  for f in ${frames[$n]}; do shots+=("$(seconds "${start[$n]}" "$f")"); done
done
run --shot "$(IFS=,; echo "${shots[*]}")" --out "$work/whole" >/dev/null
mapfile -t whole < <(ls "$work/whole"/*.png | sort)
pairs=()
i=0
for n in 1 2 3 4 5 6; do
  list=()
  for f in ${frames[$n]}; do list+=("$(seconds 0 "$f")"); done
  run --part $n --shot "$(IFS=,; echo "${list[*]}")" --out "$work/part$n" >/dev/null
  for f in $(ls "$work/part$n"/*.png | sort); do
    pairs+=("${whole[$i]}" "$f")
    i=$((i + 1))
  done
done
[ "$i" -eq "${#whole[@]}" ] || { echo "part starts: $i frames from the parts, ${#whole[@]} from the whole show" >&2; exit 1; }
python3 "$here/compare_frames.py" "${pairs[@]}"
echo "part starts: each part from its start equals the whole show there (parts begin at ${start[*]} s)"
