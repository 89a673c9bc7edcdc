#!/usr/bin/env bash
# The browser's build in Debian's Chromium and Firefox ESR, headless, served on 127.0.0.1: the same frames
# as the native program in all seven parts, a live show with sound and its statistics, the setup form, a
# damaged archive's message, and one clock for picture and music (a link that skips the form, under each
# browser's own rule for sound, with and without a sound server). The servers, the browsers, the sound
# server and their scratch folders are this run's own.
# Usage: tests/web.sh NATIVE_BUILD WEB_BUILD
set -euo pipefail
native=$(cd "$1" && pwd)
web=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/virtual_desktop.sh"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# No sound server until the run starts its own: the browsers find none.
export PULSE_SERVER=unix:$work/no-sound-server

source "$root/tests/web/driver.sh"
run() { web_driver "$web" "$@"; }

# Serves a folder on a port the system picks; its address goes into $address.
serve() {
  local log=$work/server_${#pids[@]}.log port=
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$1" >"$log" 2>&1 &
  pids+=($!)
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

# The same frames: a shot in each part, offline, from the native program and from the page in each browser.
cases="0:45 1:12 2:9 3:14 4:20 5:8 6:10"
for c in $cases; do
  part=${c%%:*} t=${c##*:}
  (cd "$native" && env -u DISPLAY SDL_VIDEODRIVER=dummy ./velmora --part "$part" --shot "$t" --out "$work/native_$c" >/dev/null)
done
for browser in chromium firefox; do
  mkdir -p "$work/shots_$browser"
  BROWSER=$browser run shots "$base" "$work/shots_$browser" $cases
  pairs=()
  for c in $cases; do
    part=${c%%:*} t=${c##*:}
    pairs+=("$work/native_$c/$(ls "$work/native_$c")" "$work/shots_$browser/web_${part}_$t.png")
  done
  python3 "$root/tests/compare_frames.py" "${pairs[@]}"
done

# One clock with no sound server: Chromium holds a link's sound until a click, and Firefox cannot play
# sound at all (the silent clock takes over); either way each part lasts what its music lasts.
BROWSER=chromium run clock "$base" 5 5
BROWSER=firefox run clock "$base" 6 3

# With a sound server (a null sink) for the browsers: the same, in step with the sound they play.
start_pulse
BROWSER=chromium run clock "$base" 5 5
BROWSER=firefox run clock "$base" 6 3

# A live show with sound, and the form; then the same page with a damaged archive.
mkdir -p "$work/damaged"
cp "$web"/{index.html,velmora.js,velmora.wasm,music.xm,setup.bmp,about.html} "$work/damaged/"
python3 - "$web/data.wef" "$work/damaged/data.wef" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 2] ^= 0x55
open(sys.argv[2], "wb").write(data)
PY
serve "$work/damaged"
damaged=$address
for browser in chromium firefox; do
  BROWSER=$browser run live "$base"
  BROWSER=$browser run form "$base" "$damaged"
done
echo "web: same frames in all seven parts, one clock, live show, form and damaged archive as expected in Chromium and Firefox"
