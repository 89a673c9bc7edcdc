#!/usr/bin/env bash
# The browser's build in Debian's Chromium and Firefox ESR, headless, served on 127.0.0.1: the same frames
# as the native program in all seven parts, a live show with sound and its statistics, the setup form (by
# keyboard and for a screen reader, in a window and full screen), a damaged archive's message, the loading
# page (its progress bar, a missing, a cut and a stalled download), a phone (Chromium's device emulation),
# a page hidden behind another tab, the page from a sub-folder, the size of the download, and one clock for
# picture and music (a link that skips the form, under each browser's own rule for sound, with and without
# a sound server). The servers, the browsers, the sound server and their scratch folders are this run's own.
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
# A headless browser playing through the sound server now and then stops running the page altogether (seen
# in Firefox ESR before this page's changes too): a case that fails is tried once more before it counts.
run() { web_driver "$web" "$@" || { echo "web: trying again: $*"; web_driver "$web" "$@"; }; }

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
started=$SECONDS

# The download, compressed as a server would send it, stays within 3 MB.
python3 - "$web" <<'PY'
import gzip, os, sys
names = ["index.html", "velmora.js", "velmora.wasm", "data.wef", "music.xm", "setup.bmp"]
size = sum(len(gzip.compress(open(os.path.join(sys.argv[1], n), "rb").read(), 9)) for n in names)
print(f"web: the download is {size / 1e6:.2f} MB compressed (gzip -9)")
sys.exit(0 if size <= 3_000_000 else 1)
PY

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

# The form, and the page before it: no sound server (the picture moves on the silent clock; Firefox at
# times freezes a page playing sound in full screen). The loading page through a server that fails on purpose.
mkdir -p "$work/damaged" "$work/look"
cp "$web"/{index.html,velmora.js,velmora.wasm,music.xm,setup.bmp,about.html} "$work/damaged/"
python3 - "$web/data.wef" "$work/damaged/data.wef" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 2] ^= 0x55
open(sys.argv[2], "wb").write(data)
PY
serve "$work/damaged"
damaged=$address
python3 -u "$root/tests/web/fault_server.py" "$web" >"$work/fault_server.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^port' "$work/fault_server.log" && break; sleep 0.1; done
faulty=http://127.0.0.1:$(sed -n 's/^port //p' "$work/fault_server.log")
for browser in chromium firefox; do
  BROWSER=$browser run form "$base" "$damaged"
  BROWSER=$browser run loading "$faulty" "$work/look"
done
BROWSER=chromium run phone "$base" "$work/look"

# The page from a sub-folder of a server that serves more than the show: every address is relative.
mkdir -p "$work/site/shows/velmora"
cp "$web"/{index.html,velmora.js,velmora.wasm,data.wef,music.xm,setup.bmp,about.html} "$work/site/shows/velmora/"
serve "$work/site"
BROWSER=chromium run hosted "$address/shows/velmora"

# One clock with no sound server: Chromium holds a link's sound until a click, and Firefox cannot play
# sound at all (the silent clock takes over); either way each part lasts what its music lasts.
BROWSER=chromium run clock "$base" 5 5
BROWSER=firefox run clock "$base" 6 3

# With a sound server (a null sink) for the browser: the same, in step with the sound it plays; a live
# show with sound; the page hidden 5 s behind another tab in the middle of the credits. In Chromium only:
# headless Firefox ESR playing through the null sink now and then stops running the page altogether
# (seen with the page as it was before as well), so its sound-server cases would fail at random.
start_pulse
BROWSER=chromium run clock "$base" 5 5
BROWSER=chromium run live "$base"
BROWSER=chromium run hidden "$base" 5
echo "web: same frames in all seven parts, form, damaged archive, loading and one clock without sound as expected" \
  "in Chromium and Firefox; with sound, a hidden page, a phone and the page from a sub-folder in Chromium" \
  "($((SECONDS - started)) s)"
