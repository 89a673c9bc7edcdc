#!/usr/bin/env bash
# The Windows program renders the same show as the native one: offline frames at three times in each of
# the seven parts, written by velmora.exe under Wine and by the native program, compared pixel by pixel.
# Allowed: pixels that differ by at most 1 in each channel, on at most 0.1% of a frame (another C
# library's maths functions may round a last bit differently). The program is started from another
# folder: it finds its data beside itself.
#   tests/wine_frames.sh build-win/velmora.exe build/velmora
set -euo pipefail
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
native=$2
source "$(dirname "$0")/wine_desktop.sh"
start_wine_desktop 71

# Show times (seconds) by part: the parts last 140, 112, 64, 60, 84, 40 and 56 beats of 60/156 s.
parts=("10 30 45" "60 75 90" "100 110 119" "125 135 143" "150 160 172" "180 186 189" "196 204 212")
times=$(echo "${parts[@]}" | tr ' ' ',')

mkdir -p "$work/native" "$work/elsewhere"
env -u DISPLAY SDL_VIDEODRIVER=dummy "$native" --shot "$times" --out "$work/native" >"$work/native.log"
start=$(date +%s%N)
(cd "$work/elsewhere" && SDL_VIDEODRIVER=dummy "$wine" "$exe" --shot "$times" --out windows >"$work/windows.log" 2>&1) ||
  { echo "velmora.exe --shot failed" >&2; cat "$work/windows.log" >&2; exit 1; }
echo "velmora.exe rendered $(ls "$work/elsewhere/windows" | wc -l) frames in $((($(date +%s%N) - start) / 1000000)) ms"

# Frame by frame: the pixels that differ, the largest difference in a channel; a line per part.
python3 - "$work/native" "$work/elsewhere/windows" "${parts[@]}" <<'EOF'
import subprocess, sys
native, windows, parts = sys.argv[1], sys.argv[2], sys.argv[3:]
fps, width, height = 60, 320, 240

def pixels(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout

failed = False
for part, times in enumerate(parts):
    report = []
    for t in times.split():
        name = "frame_%06d.png" % round(float(t) * fps)
        try:
            a, b = pixels(f"{native}/{name}"), pixels(f"{windows}/{name}")
        except subprocess.CalledProcessError:
            print(f"part {part}: {name} missing", file=sys.stderr)
            failed = True
            continue
        if len(a) != width * height * 3 or len(b) != len(a):
            print(f"part {part}: {name} is not {width}x{height}", file=sys.stderr)
            failed = True
            continue
        differ, worst = 0, 0
        for i in range(0, len(a), 3):
            if a[i:i + 3] != b[i:i + 3]:
                differ += 1
                worst = max(worst, *(abs(a[i + k] - b[i + k]) for k in range(3)))
        if worst > 1 or differ > width * height // 1000:
            failed = True
        report.append(f"{t} s: {differ} px" + (f" (up to {worst})" if differ else ""))
    print(f"part {part}: " + ", ".join(report))
if failed:
    print("the Windows program's frames differ from the native ones", file=sys.stderr)
    sys.exit(1)
print("wine frames: ok")
EOF
