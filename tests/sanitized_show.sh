#!/usr/bin/env bash
# The whole show rendered offline by the sanitizer build at a low frame rate, which still passes through
# every part's code, played three times in one process (each run releases what it loaded and loads it
# again): any report of AddressSanitizer, LeakSanitizer or UBSan fails the run, and so does a third run
# that held more than 1 MB more memory at its peak than the first. A few frames across the first run are
# written as PNG so the run is seen to reach them.
set -euo pipefail
velmora=$1
fps=${SANITIZED_SHOW_FPS:-6}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:quarantine_size_mb=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  timeout 1500 "$velmora" --mute --fps "$fps" --loop 3 --stats --shot 5,60,120,180,9999 --out "$out" 2>"$out/stderr" || status=$?
cat "$out/stderr" >&2
if [ "$status" -ne 0 ]; then
  echo "sanitized show: exit status $status" >&2
  exit 1
fi
if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer" "$out/stderr"; then
  echo "sanitized show: a sanitizer reported a fault" >&2
  exit 1
fi
shots=$(ls "$out"/*.png 2>/dev/null | wc -l)
if [ "$shots" -lt 4 ]; then
  echo "sanitized show: $shots of 4 frames written" >&2
  exit 1
fi
# The runs' peaks of memory (the sanitizer keeps no freed memory aside here: its quarantine is off).
peaks=$(sed -n 's/^memory: peak of each run: //p' "$out/stderr" | sed 's/ MB//g')
read -r first _ third <<<"$peaks"
python3 -c "import sys; sys.exit(0 if ${third:-1e9} - ${first:-0} <= 1.0 else 1)" ||
  { echo "sanitized show: peak memory of the runs: $peaks MB" >&2; exit 1; }
echo "sanitized show: the whole show three times at $fps frames per second, no sanitizer report; peaks $peaks MB"
