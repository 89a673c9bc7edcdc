#!/usr/bin/env bash
# Each part's frame in the browser against the same frame natively: both render the first 12 seconds of
# every part offline with --stats (the page through ?part=N&shot=12&stats in headless Chromium), and the
# mean render time per frame of each part is compared. Also the download's size, compressed.
# Usage: bench/web_vs_native.sh [NATIVE_BUILD] [WEB_BUILD]   (after make web and one run of tests/web.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "${1:-$root/build}" && pwd)
web=$(cd "${2:-$root/build-web}" && pwd)
work=$(mktemp -d)
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$web" >"$work/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log"); [ -n "$port" ] && break; sleep 0.1; done
cases=""
for part in 0 1 2 3 4 5 6; do
  cases="$cases $part:12"
  (cd "$native" && env -u DISPLAY SDL_VIDEODRIVER=dummy ./velmora --part $part --shot 12 --out "$work/n$part" --stats \
    2>"$work/native_$part.txt" >/dev/null)
done
cp "$root/tests/web/web_test.mjs" "$web/test-driver/"
# shellcheck disable=SC2086
(cd "$web/test-driver" && HOME=$work node web_test.mjs stats "http://127.0.0.1:$port" $cases) >"$work/web.txt"
python3 - "$work" <<'PY'
import re, sys
work = sys.argv[1]
names = ["particle", "dist", "raytracer", "morph", "landscape", "credits", "scroller"]
web = open(f"{work}/web.txt").read().split("case ")[1:]
print(f"{'part':10} {'native ms':>10} {'browser ms':>11} {'ratio':>6}")
for part, name in enumerate(names):
    n = re.search(rf"^{name}\s+\d+\s+([\d.]+)", open(f"{work}/native_{part}.txt").read(), re.M)
    w = re.search(rf"^{name}\s+\d+\s+([\d.]+)", web[part], re.M)
    a, b = float(n.group(1)), float(w.group(1))
    print(f"{name:10} {a:10.2f} {b:11.2f} {b / a:6.2f}")
PY
size=$(cd "$web" && cat velmora.wasm velmora.js data.wef music.xm index.html | gzip -9 | wc -c)
echo "download (page, program, data and music, gzip -9): $(python3 -c "print(round($size / 1e6, 2))") MB"
