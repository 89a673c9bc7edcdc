#!/usr/bin/env bash
# The show full screen on a virtual X display with a window manager, through dx7 (32 bits, then only 16
# bits offered) and dx3: the picture fills the screen centred with its aspect kept and black bars, and
# Escape ends the show with exit code 0, leaving no window behind.
# dx7 in windowed mode opens a 320x240 window.
# GUI_SHOTS=DIR keeps the screenshots (fs-dx7-32.png, fs-dx7-16.png, fs-dx3-32.png, fs-dx7-windowed.png)
# for a person to look at.
set -euo pipefail
velmora=$1
source "$(dirname "$0")/virtual_desktop.sh"
shots=${GUI_SHOTS:-$work}
mkdir -p "$shots"
start_desktop

# Mean brightness (0-255) of a region of a picture.
mean() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:int(255*mean)]' info:; }

run() {
  local name=$1; shift
  "$velmora" "$@" --mute >"$work/$name.log" 2>&1 &
  local show=$!
  local id
  id=$(wait_window) || { cat "$work/$name.log" >&2; exit 1; }
  sleep 4  # loading, then the show's first frames
  # Making the renderer may replace the first window with a new one: look again.
  id=$(wait_window) || { cat "$work/$name.log" >&2; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$id")"
  echo "$name: window $WIDTH x $HEIGHT at $X,$Y"
  [ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 1024 ] || { echo "$name: the window does not cover the screen" >&2; exit 1; }
  local shot="$shots/fs-$name.png"
  import -window root "$shot"
  # A 1280x1024 screen shows 320x240 four times larger: 1280x960 with 32-row black bars above and below.
  local top bottom picture
  top=$(mean "$shot" 1280x32+0+0)
  bottom=$(mean "$shot" 1280x32+0+992)
  picture=$(mean "$shot" 1280x960+0+32)
  echo "$name: bars $top/$bottom, picture $picture"
  [ "$top" -eq 0 ] && [ "$bottom" -eq 0 ] || { echo "$name: the bars are not black" >&2; exit 1; }
  [ "$picture" -gt 0 ] || { echo "$name: the picture is black" >&2; exit 1; }
  # Sharp pixels: the picture is made of 4x4 blocks, so every row equals the one above it within a block.
  local a b
  a=$(convert "$shot" -crop 1280x1+0+$((32 + 4 * 100 + 1)) +repage -format '%#' info:)
  b=$(convert "$shot" -crop 1280x1+0+$((32 + 4 * 100 + 2)) +repage -format '%#' info:)
  [ "$a" = "$b" ] || { echo "$name: the picture is not scaled by whole pixels" >&2; exit 1; }
  xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
  for _ in $(seq 100); do kill -0 "$show" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$show" 2>/dev/null; then echo "$name: Escape did not end the show" >&2; exit 1; fi
  local code=0
  wait "$show" || code=$?
  [ "$code" -eq 0 ] || { echo "$name: exit code $code after Escape" >&2; cat "$work/$name.log" >&2; exit 1; }
  if xdotool search --onlyvisible --name '^Vepa$' >/dev/null 2>&1; then
    echo "$name: a window is left behind" >&2; exit 1
  fi
}

run dx7-32 --driver dx7
run dx7-16 --driver dx7 --depth 16
run dx3-32 --driver dx3

# dx7 in its windowed mode: a window whose client area is 320x240, ended by Escape.
"$velmora" --driver dx7 --windowed --mute >"$work/windowed.log" 2>&1 &
show=$!
id=$(wait_window) || { cat "$work/windowed.log" >&2; exit 1; }
sleep 3
id=$(wait_window) || { cat "$work/windowed.log" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$id")"
echo "windowed: window $WIDTH x $HEIGHT"
[ "$WIDTH" -eq 320 ] && [ "$HEIGHT" -eq 240 ] || { echo "windowed: the client area is not 320x240" >&2; exit 1; }
import -window "$id" "$shots/fs-dx7-windowed.png"
xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
for _ in $(seq 100); do kill -0 "$show" 2>/dev/null || break; sleep 0.1; done
code=0
wait "$show" || code=$?
[ "$code" -eq 0 ] || { echo "windowed: exit code $code after Escape" >&2; exit 1; }

# The 16-bit picture has the colours of the 32-bit one: the mean of each channel within a few levels (the
# shots are a few frames apart, and 5-6-5 drops the low bits).
channels() { convert "$1" -crop 1280x960+0+32 +repage -format '%[fx:int(255*mean.r)] %[fx:int(255*mean.g)] %[fx:int(255*mean.b)]' info:; }
read -r r32 g32 b32 <<<"$(channels "$shots/fs-dx7-32.png")"
read -r r16 g16 b16 <<<"$(channels "$shots/fs-dx7-16.png")"
echo "channel means: 32 bits $r32 $g32 $b32, 16 bits $r16 $g16 $b16"
for pair in "$r32 $r16" "$g32 $g16" "$b32 $b16"; do
  set -- $pair
  [ $(( $1 > $2 ? $1 - $2 : $2 - $1 )) -le 4 ] || { echo "the 16-bit colours differ from the 32-bit ones" >&2; exit 1; }
done
echo "gui fullscreen: ok"
