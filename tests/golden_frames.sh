#!/usr/bin/env bash
# Offline frames at fixed show times compared with stored hashes of their pixels (not of the PNG bytes,
# which depend on the encoder): a changed picture shows up here.
# After a deliberate change of a part or its data, regenerate: tests/golden_frames.sh build/velmora --update
set -euo pipefail
velmora=$1
stored="$(dirname "$0")/golden_frames.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
times="19,38.5,43.5,59.6,80.8,90.4,97.0,100.6,109.3,126.2,135.6,142.5,152.0,160.0,183.5,198.0,212.0"
env -u DISPLAY SDL_VIDEODRIVER=dummy "$velmora" --shot "$times" --out "$work" >/dev/null
(cd "$work" && identify -format '%# %f\n' frame_*.png) >"$work/now.txt"
if [ "${2:-}" = "--update" ]; then
  cp "$work/now.txt" "$stored"
  echo "stored $(wc -l <"$stored") frame hashes in $stored"
  exit 0
fi
if ! diff -u "$stored" "$work/now.txt"; then
  echo "frames differ from the stored ones; if the change is meant, run: $0 $velmora --update" >&2
  exit 1
fi
echo "golden frames: $(wc -l <"$stored") match"
