#!/usr/bin/env bash
# openmpt123, a player outside the program, reads the built module and finds the show's length in it.
set -euo pipefail
info=$(openmpt123 --info "$1" 2>&1)
echo "$info" | grep -E "Type|Tracker|Duration|Orders|Instruments"
duration=$(echo "$info" | sed -n 's/^Duration\.*: *\([0-9]*\):\([0-9.]*\).*/\1 \2/p')
read -r minutes seconds <<<"$duration"
python3 -c "import sys; t = int('$minutes') * 60 + float('$seconds'); sys.exit(0 if 200 <= t <= 230 else 1)" \
  || { echo "unexpected length: $duration" >&2; exit 1; }
echo "$info" | grep -q "Type.*xm" || { echo "not read as XM" >&2; exit 1; }
