#!/usr/bin/env bash
# The browser's build in Debian's Chromium, headless, served on 127.0.0.1: the same frames as the native
# program in all seven parts, a live show with sound and its statistics, the setup form, and a damaged
# archive's message. The servers, the browser and their scratch folders are this run's own.
# Usage: tests/web.sh NATIVE_BUILD WEB_BUILD
set -euo pipefail
native=$(cd "$1" && pwd)
web=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The test driver: playwright-core from the npm registry, kept in the web build folder; it drives the
# system's Chromium, never a browser of its own.
driver=$web/test-driver
if [ ! -f "$driver/node_modules/playwright-core/package.json" ]; then
  mkdir -p "$driver"
  (cd "$driver" && npm install --silent --no-audit --no-fund --no-save playwright-core@1.66.0 >/dev/null)
fi
cp "$root/tests/web/web_test.mjs" "$driver/"
run() { (cd "$driver" && PLAYWRIGHT_BROWSERS_PATH=0 node web_test.mjs "$@"); }

# Serves a folder on a port the system picks; its address goes into $address.
serve() {
  local log=$work/server_${#servers[@]}.log port=
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$1" >"$log" 2>&1 &
  servers+=($!)
  for _ in $(seq 100); do
    port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$log" | head -1)
    [ -n "$port" ] && { address=http://127.0.0.1:$port; return; }
    sleep 0.1
  done
  echo "server did not start: $(cat "$log")" >&2
  return 1
}
serve "$web"
base=$address

# The same frames: a shot in each part, offline, from the page and from the native program.
cases="0:45 1:12 2:9 3:14 4:20 5:8 6:10"
mkdir -p "$work/shots"
run shots "$base" "$work/shots" $cases
pairs=()
for c in $cases; do
  part=${c%%:*} t=${c##*:}
  (cd "$native" && env -u DISPLAY SDL_VIDEODRIVER=dummy ./velmora --part "$part" --shot "$t" --out "$work/native_$c" >/dev/null)
  pairs+=("$work/native_$c/$(ls "$work/native_$c")" "$work/shots/web_${part}_$t.png")
done
python3 "$root/tests/compare_frames.py" "${pairs[@]}"

# A live show with sound, and the form; then the same page with a damaged archive.
run live "$base"
mkdir -p "$work/damaged"
cp "$web"/{index.html,velmora.js,velmora.wasm,music.xm,setup.bmp,about.html} "$work/damaged/"
python3 - "$web/data.wef" "$work/damaged/data.wef" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 2] ^= 0x55
open(sys.argv[2], "wb").write(data)
PY
serve "$work/damaged"
run form "$base" "$address"
echo "web: same frames in all seven parts, live show, form and damaged archive as expected"
