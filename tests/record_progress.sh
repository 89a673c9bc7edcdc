#!/usr/bin/env bash
# Recording tells a person at a terminal how far it is (a progress line on standard error, rewritten in
# place) and tells a log one summary line: with standard error in a file nothing but the summary appears.
# The folders recorded and shot into do not exist yet: they are made, with the folders above them.
set -euo pipefail
velmora=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY

# At a terminal (a pseudo-terminal made by script): progress lines, then the summary.
script -qec "'$velmora' --part 6 --record '$out/new/tty' --fps 5" /dev/null | tr '\r' '\n' >"$out/tty.txt"
grep -Eq '^recording +[0-9]+%  frame [0-9]+ of [0-9]+  [0-9]+ frames/s  [0-9]+:[0-9]{2} left' "$out/tty.txt" \
  || { echo "no progress line at a terminal:"; cat "$out/tty.txt"; exit 1; }
grep -q '^recording 100%' "$out/tty.txt" || { echo "the progress line does not reach 100%"; exit 1; }
grep -q '^recorded [0-9]* frames' "$out/tty.txt" || { echo "no summary line at a terminal"; exit 1; }

# Standard error in a file: no progress line anywhere, one summary line on standard output.
"$velmora" --part 6 --record "$out/new/file" --fps 5 >"$out/stdout.txt" 2>"$out/stderr.txt"
[ ! -s "$out/stderr.txt" ] || { echo "standard error is not quiet:"; cat "$out/stderr.txt"; exit 1; }
[ "$(grep -c '^recorded [0-9]* frames' "$out/stdout.txt")" -eq 1 ] || { echo "not one summary line:"; cat "$out/stdout.txt"; exit 1; }
[ -s "$out/new/file/frame_000000.png" ] && [ -s "$out/new/file/music.wav" ] || { echo "nothing recorded into a new folder"; exit 1; }
"$velmora" --part 6 --shot 1 --out "$out/shots/of part 6" >/dev/null
[ -s "$out/shots/of part 6/frame_000060.png" ] || { echo "no shot written into a new folder"; exit 1; }
echo "record progress: a progress line at a terminal, one summary line otherwise; new folders made"
