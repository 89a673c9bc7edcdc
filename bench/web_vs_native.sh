#!/usr/bin/env bash
# Each part's frame in the browsers against the same frame natively: all render the first 12 seconds of
# every part offline with --stats (the page through ?part=N&shot=12&stats in headless Chromium and Firefox
# ESR, driven by bench/web_bench.mjs), and the mean render time per frame of each part is compared, the
# least of RUNS runs (3 by default) on each side, since other work on the machine only ever adds time.
# Also the download's size, each file compressed.
# Usage: [RUNS=N] bench/web_vs_native.sh [NATIVE_BUILD] [WEB_BUILD] [ENGINE...]   (after make web; ENGINE
# chromium or firefox, both by default). puppeteer-core is installed into WEB_BUILD/bench-driver the first time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "${1:-$root/build}" && pwd)
web=$(cd "${2:-$root/build-web}" && pwd)
shift $(($# < 2 ? $# : 2))
if [ $# -gt 0 ]; then engines=("$@"); else engines=(chromium firefox); fi
declare -A browser=([chromium]=/usr/bin/chromium [firefox]=/usr/bin/firefox-esr)
for engine in "${engines[@]}"; do
  [ -x "${browser[$engine]:-}" ] || { echo "web_vs_native: no ${browser[$engine]:-engine \"$engine\"} (tools/deps-web.sh installs the browsers)" >&2; exit 1; }
done
driver=$web/bench-driver
if [ ! -d "$driver/node_modules/puppeteer-core" ]; then
  mkdir -p "$driver"
  [ -f "$driver/package.json" ] || echo '{"private": true}' >"$driver/package.json"
  (cd "$driver" && npm install --no-audit --no-fund --silent puppeteer-core >/dev/null)
fi
cp "$root/bench/web_bench.mjs" "$driver/"
work=$(mktemp -d)
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$web" >"$work/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log"); [ -n "$port" ] && break; sleep 0.1; done
runs=${RUNS:-3}
cases=()
for part in 0 1 2 3 4 5 6; do cases+=("$part:12"); done
for run in $(seq "$runs"); do
  for part in 0 1 2 3 4 5 6; do
    (cd "$native" && env -u DISPLAY SDL_VIDEODRIVER=dummy ./velmora --part $part --shot 12 --out "$work/n$part" --stats \
      2>"$work/native_${run}_$part.txt" >/dev/null)
  done
  for engine in "${engines[@]}"; do
    (cd "$driver" && node web_bench.mjs stats "$engine" "http://127.0.0.1:$port" "${cases[@]}") >"$work/web_${engine}_$run.txt"
  done
done
python3 - "$work" "$runs" "${engines[@]}" <<'PY'
import re, sys
work, runs, engines = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
names = ["particle", "dist", "raytracer", "morph", "landscape", "credits", "scroller"]
def mean(text, name):
    return float(re.search(rf"^{name}\s+\d+\s+([\d.]+)", text, re.M).group(1))
native = [min(mean(open(f"{work}/native_{r}_{p}.txt").read(), n) for r in range(1, runs + 1)) for p, n in enumerate(names)]
for engine in engines:
    web = [open(f"{work}/web_{engine}_{r}.txt").read().split("case ")[1:] for r in range(1, runs + 1)]
    print(f"{engine} (mean frame over a part's first 12 s, least of {runs} runs):")
    print(f"{'part':10} {'native ms':>10} {'browser ms':>11} {'ratio':>6}")
    for part, name in enumerate(names):
        a, b = native[part], min(mean(w[part], name) for w in web)
        print(f"{name:10} {a:10.2f} {b:11.2f} {b / a:6.2f}")
PY
size=0
for f in index.html velmora.js velmora.wasm data.wef music.xm; do size=$((size + $(gzip -9c "$web/$f" | wc -c))); done
echo "download (page, program, data and music, each gzip -9): $(python3 -c "print(round($size / 1e6, 2))") MB"
