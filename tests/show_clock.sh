#!/usr/bin/env bash
# One clock for picture and music, live: through a sound server (PulseAudio with a null sink, which takes
# its time to start a stream) the parts last on the show clock what they last in the music; with no device
# at all the silent clock keeps the music's own rate over the whole show. Part lengths and the largest gap
# between show time and the music heard come from --stats.
set -euo pipefail
velmora=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/virtual_desktop.sh"
start_desktop
cd "$(dirname "$velmora")"
fail() { echo "show clock: $*" >&2; exit 1; }

# Through the sound server, from the credits.
start_pulse
"$velmora" --window --part 5 --stats >"$work/sound.log" 2>&1 || fail "exit code $?: $(cat "$work/sound.log")"
on_marks "$work/sound.log" credits "through a sound server"
on_marks "$work/sound.log" scroller "through a sound server"
grep 'largest gap' "$work/sound.log"

# Silently, the whole show: every part on its marks.
"$velmora" --window --mute --stats >"$work/silent.log" 2>&1 || fail "exit code $?: $(cat "$work/silent.log")"
for part in particle dist raytracer morph landscape credits scroller; do
  on_marks "$work/silent.log" $part "the whole show silently"
done
echo "show clock: ok"
