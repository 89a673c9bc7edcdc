#!/usr/bin/env bash
# The show in a real window on a virtual X display with a window manager: the window opens at a whole
# multiple of 320x240, Escape ends the show with exit code 0, and so does the window's close box.
set -euo pipefail
velmora=$1
source "$(dirname "$0")/virtual_desktop.sh"
start_desktop

# Escape ends the show.
"$velmora" --window >"$work/run1.log" 2>&1 &
show=$!
id=$(wait_window)
eval "$(xdotool getwindowgeometry --shell "$id")"
echo "window $WIDTH x $HEIGHT"
[ $((WIDTH % 320)) -eq 0 ] && [ $((HEIGHT % 240)) -eq 0 ] && [ $((WIDTH / 320)) -eq $((HEIGHT / 240)) ] \
  || { echo "window is not a whole multiple of 320x240" >&2; exit 1; }
sleep 1
import -window root "${GUI_SCREENSHOT:-$work/screen.png}" 2>/dev/null || true
xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus "$id" 2>/dev/null || true
xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
for _ in $(seq 100); do kill -0 "$show" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$show" 2>/dev/null; then echo "Escape did not end the show" >&2; exit 1; fi
wait "$show"; code=$?
[ "$code" -eq 0 ] || { echo "exit code $code after Escape" >&2; cat "$work/run1.log" >&2; exit 1; }

# The close box ends it the same way.
"$velmora" --window --scale 1 >"$work/run2.log" 2>&1 &
show=$!
id=$(wait_window)
sleep 0.5
xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus "$id" 2>/dev/null || true
xdotool key alt+F4
for _ in $(seq 100); do kill -0 "$show" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$show" 2>/dev/null; then echo "the close box did not end the show" >&2; exit 1; fi
wait "$show"; code=$?
[ "$code" -eq 0 ] || { echo "exit code $code after closing" >&2; exit 1; }
# Without data.wef beside it the program shows the checksum error in a box, and OK ends it with code 0.
mkdir "$work/alone"
cp "$velmora" "$work/alone/"
"$work/alone/$(basename "$velmora")" --window >"$work/run3.log" 2>&1 &
show=$!
for _ in $(seq 100); do grep -q "CRC Check on zip failed" "$work/run3.log" && break; sleep 0.1; done
grep -q "CRC Check on zip failed" "$work/run3.log" || { echo "no checksum message" >&2; exit 1; }
sleep 1  # the box takes the focus when it appears
import -window root "${GUI_ERROR_SCREENSHOT:-$work/error.png}" 2>/dev/null || true
kill -0 "$show" 2>/dev/null || { echo "the program did not wait for the box" >&2; exit 1; }
xdotool key Return
for _ in $(seq 100); do kill -0 "$show" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$show" 2>/dev/null; then echo "the message box did not close" >&2; exit 1; fi
wait "$show"; code=$?
[ "$code" -eq 0 ] || { echo "exit code $code after the message box" >&2; exit 1; }
echo "gui smoke: ok"
