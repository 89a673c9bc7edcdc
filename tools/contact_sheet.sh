#!/usr/bin/env bash
# Renders the show's telling moments offline and lays them out in one picture: docs/parts.png.
# Usage: tools/contact_sheet.sh [path/to/velmora] [out.png]
set -euo pipefail
velmora=${1:-build/velmora}
out=${2:-docs/parts.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# show time (s) | caption; part 0 starts at 0 s, part 1 at 140 beats (53.85 s), part 2 at 252 beats
# (96.92 s), part 3 at 316 beats (121.54 s), part 4 at 376 beats (144.62 s), part 5 at 460 beats (176.92 s),
# part 6 at 500 beats (192.31 s), the end at 556 beats (213.85 s); a beat is 60/156 s.
moments=(
  "19.0|particles in flight"
  "38.5|the emblem assembled"
  "43.5|logo and lights (mark 2)"
  "52.3|the flood (mark 5)"
  "59.6|distortion, sharp title"
  "80.8|the melt (beat 70)"
  "90.4|the flight (beat 95)"
  "95.0|flying on, lights pulse"
  "97.0|raytracer, first beat"
  "100.6|the caption switches (mark 4)"
  "109.3|raytracer, beat 32"
  "119.9|raytracer, last beats"
  "122.0|morph: the intro zoom"
  "123.7|the body slides in, greetings"
  "126.2|morphing body, twister, a line"
  "130.6|another line"
  "134.6|the fall begins"
  "135.6|the wipe half done"
  "142.5|the finale, the emblem bounces"
  "145.8|landscape: the dissolve"
  "152.0|the drum uncovered from the left"
  "160.0|the turning drum, swaying"
  "174.5|sinking into black"
  "179.0|credits: the border grows, code"
  "183.5|cross-fade to music"
  "188.5|graphics"
  "198.0|the closing text rises"
  "212.0|the last screen"
)
times=$(printf '%s\n' "${moments[@]}" | cut -d'|' -f1 | paste -sd, -)
SDL_VIDEODRIVER=dummy "$velmora" --shot "$times" --out "$work" >/dev/null
args=()
i=0
for f in $(ls "$work"/frame_*.png | sort); do
  caption=$(printf '%s\n' "${moments[$i]}" | cut -d'|' -f2)
  time=$(printf '%s\n' "${moments[$i]}" | cut -d'|' -f1)
  args+=(-label "${time} s: ${caption}" "$f")
  i=$((i + 1))
done
mkdir -p "$(dirname "$out")"
montage -font DejaVu-Sans -pointsize 13 -fill '#e8dcc0' -background '#101820' -geometry +6+6 -tile 4x \
  "${args[@]}" "$out"
echo "wrote $out"
