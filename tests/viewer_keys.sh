#!/usr/bin/env bash
# The viewer's keys in a real window: Space pauses picture and music together and Space resumes them (the
# paused part keeps step with its music, on the silent clock and through a sound server), F12 writes the
# frame on screen as a PNG picture whose pixels are the window's own, and one four times larger, and the
# arrows and Page Up/Down jump between the parts' starts.
set -euo pipefail
velmora=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/virtual_desktop.sh"
start_desktop
cd "$(dirname "$velmora")"
pictures=$work/pictures
mkdir -p "$pictures"
fail() { echo "viewer keys: $*" >&2; exit 1; }

# Plays from part 5 with the given options; pauses 2 s at $1 seconds after the window appears and
# presses F12 while paused; the report goes to $2.
pause_at() {
  local at=$1 report=$2
  shift 2
  XDG_PICTURES_DIR=$pictures "$velmora" --window --scale 1 --part 5 --stats "$@" >"$report" 2>&1 &
  local show=$!
  local id
  id=$(wait_window)
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus "$id" 2>/dev/null || true
  sleep "$at"
  xdotool key space
  sleep 0.5
  xdotool key F12
  sleep 0.5
  import -window "$id" "$work/window.png"
  sleep 1
  xdotool key space
  for _ in $(seq 600); do kill -0 $show 2>/dev/null || break; sleep 0.1; done
  kill -0 $show 2>/dev/null && { kill $show; fail "the show did not end"; }
  wait $show || fail "exit code $?"
}

# On the silent clock, paused in the credits.
pause_at 5 "$work/silent.log" --mute
on_marks "$work/silent.log" credits "paused 2 s silently"

# F12 while paused: the picture is the frame in the window, pixel for pixel; the larger one repeats each
# pixel 4x4.
saved=$(ls "$pictures"/velmora-*s.png | grep -v -- '-4x.png' | head -1)
[ -n "$saved" ] || fail "F12 wrote no picture: $(cat "$work/silent.log")"
grep -q "saved as $saved" "$work/silent.log" || fail "standard error does not say where the picture went"
python3 "$here/compare_frames.py" "$saved" "$work/window.png" >/dev/null ||
  fail "the picture is not the frame shown: $(python3 "$here/compare_frames.py" "$saved" "$work/window.png")"
convert "${saved%.png}-4x.png" -sample 320x240 "$work/sampled.png"
python3 "$here/compare_frames.py" "$saved" "$work/sampled.png" >/dev/null || fail "the 4x picture is not the frame enlarged"
[ "$(identify -format '%wx%h' "${saved%.png}-4x.png")" = 1280x960 ] || fail "the larger picture is not 1280x960"
echo "F12: $(basename "$saved") is the frame in the window, and its 4x picture is that frame enlarged"

# Through a sound server, paused in the scroller (which begins on a heard mark).
start_pulse
pause_at 21 "$work/sound.log"
on_marks "$work/sound.log" scroller "paused 2 s with sound"

# Jumps, through the sound server: Right twice from the particle part goes to the raytracer's start; the
# parts from there on last what their music lasts, and the part left part-way has no length.
XDG_PICTURES_DIR=$pictures "$velmora" --window --scale 1 --stats >"$work/jump.log" 2>&1 &
show=$!
id=$(wait_window)
xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus "$id" 2>/dev/null || true
sleep 4
xdotool key Right
sleep 2
xdotool key Next
for _ in $(seq 1500); do kill -0 $show 2>/dev/null || break; sleep 0.1; done
kill -0 $show 2>/dev/null && { kill $show; fail "the show did not end after the jumps"; }
wait $show || fail "jumps: exit code $?"
for part in raytracer morph landscape credits scroller; do on_marks "$work/jump.log" $part "after two jumps"; done
if grep -qE "part lengths.* (particle|dist) " "$work/jump.log"; then fail "a part left by a jump has a length: $(grep 'part lengths' "$work/jump.log")"; fi
echo "viewer keys: ok"
