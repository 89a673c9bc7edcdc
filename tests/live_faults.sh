#!/usr/bin/env bash
# The show through a desktop's faults, each with the real component started here: signals (windowed and
# full screen), the X server going away, the sound server killed mid-show, the process stopped and
# continued, and two busy processes on the two cores. Part lengths come from --stats: a part begins and
# ends when its marks are heard, so its length on the show clock says whether pictures and music kept step.
set -euo pipefail
velmora=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/virtual_desktop.sh"
start_desktop
cd "$(dirname "$velmora")"
fail() { echo "live faults: $*" >&2; exit 1; }

# Waits up to $2 tenths of a second for process $1 to end; its exit code in $code, or fails.
wait_end() {
  for _ in $(seq "$2"); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$1" 2>/dev/null; then kill -9 "$1"; fail "$3: the program did not end"; fi
  code=0
  wait "$1" || code=$?
}

# 1. SIGTERM, SIGINT and SIGHUP end the show as Escape does, in a window and full screen: exit code 0.
for driver in win32gdi dx7; do
  for sig in TERM INT HUP; do
    "$velmora" --driver $driver --mute --part 6 >"$work/signal.log" 2>&1 &
    show=$!
    wait_window >/dev/null
    sleep 1
    kill -$sig $show
    wait_end $show 30 "SIG$sig ($driver)"
    [ "$code" -eq 0 ] || fail "SIG$sig ($driver): exit code $code: $(cat "$work/signal.log")"
    [ -z "$(xdotool search --name '^Vepa$' 2>/dev/null)" ] || fail "SIG$sig ($driver): the window stayed"
  done
  echo "signals: SIGTERM, SIGINT and SIGHUP end the show ($driver) with exit code 0"
done

# SIGTERM while the setup dialog waits (a log-out): the dialog closes and the program ends quietly.
"$velmora" >"$work/dialog.log" 2>&1 &
show=$!
for _ in $(seq 100); do [ -n "$(xdotool search --onlyvisible --name '^Velmora Passage$' 2>/dev/null)" ] && break; sleep 0.1; done
[ -n "$(xdotool search --onlyvisible --name '^Velmora Passage$' 2>/dev/null)" ] || fail "no setup dialog: $(cat "$work/dialog.log")"
kill -TERM $show
wait_end $show 30 "SIGTERM in the dialog"
[ "$code" -eq 0 ] || fail "SIGTERM in the dialog: exit code $code: $(cat "$work/dialog.log")"
echo "signals: SIGTERM in the setup dialog ends the program quietly with exit code 0"

# 2. The X server goes away: the program ends within two seconds with a line, not by a signal.
gone=:$(( 600 + RANDOM % 300 ))
Xvfb "$gone" -screen 0 800x600x24 -nolisten tcp >"$work/xvfb2.log" 2>&1 &
xserver=$!
pids+=("$xserver")
for _ in $(seq 50); do DISPLAY=$gone xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$gone "$velmora" --window --mute --part 6 >"$work/gone.log" 2>&1 &
show=$!
for _ in $(seq 100); do [ -n "$(DISPLAY=$gone xdotool search --name '^Vepa$' 2>/dev/null)" ] && break; sleep 0.1; done
sleep 1
start=$(date +%s%N)
kill -9 $xserver
wait $xserver 2>/dev/null || true
wait_end $show 20 "display lost"
took=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$code" -ne 0 ] && [ "$code" -lt 128 ] || fail "display lost: exit code $code"
grep -q "the display .* went away" "$work/gone.log" || fail "display lost: no line said so: $(cat "$work/gone.log")"
echo "display lost: the program ended $took ms later, exit code $code: $(grep 'went away' "$work/gone.log")"

# 3. The sound server is killed in the credits: the show goes on in time on the silent clock to its end.
start_pulse
"$velmora" --window --part 5 --stats >"$work/sound.log" 2>&1 &
show=$!
wait_window >/dev/null
sleep 6
kill -9 "$pulse"
wait "$pulse" 2>/dev/null || true
wait_end $show 600 "sound lost"
[ "$code" -eq 0 ] || fail "sound lost: exit code $code"
[ "$(grep -c 'the sound device went away' "$work/sound.log")" -eq 1 ] || fail "sound lost: not one line: $(cat "$work/sound.log")"
on_marks "$work/sound.log" scroller "sound lost"

# 4. The process stopped for 3 s and continued: the part goes on in step with the music. With the sound
# server (SIGSTOP in the scroller, which begins on a heard mark), and on the silent clock (Ctrl+Z's SIGTSTP
# in the credits).
start_pulse
"$velmora" --window --part 5 --stats >"$work/stall.log" 2>&1 &
show=$!
wait_window >/dev/null
sleep 22
kill -STOP $show; sleep 3; kill -CONT $show
wait_end $show 600 "stall"
on_marks "$work/stall.log" scroller "stopped 3 s (SIGSTOP) with sound"
"$velmora" --window --mute --part 5 --stats >"$work/stall2.log" 2>&1 &
show=$!
wait_window >/dev/null
sleep 5
kill -TSTP $show; sleep 3; kill -CONT $show
wait_end $show 600 "stall"
on_marks "$work/stall2.log" credits "stopped 3 s (SIGTSTP) silently"

# 5. Two busy processes on the two cores: the sound never falls silent and the parts stay on their marks.
"$velmora" --window --part 5 --stats >"$work/load.log" 2>&1 &
show=$!
sh -c 'while :; do :; done' &
pids+=($!)
sh -c 'while :; do :; done' &
pids+=($!)
wait_end $show 600 "load"
kill "${pids[@]: -2}"
wait "${pids[@]: -2}" 2>/dev/null || true
underruns=$(sed -n 's/.*rendered at [0-9]* Hz, \([0-9]*\) underruns.*/\1/p' "$work/load.log")
[ "$underruns" = 0 ] || fail "load: $underruns underruns"
on_marks "$work/load.log" scroller "two busy processes, no underrun,"
grep -E '^show ' "$work/load.log"
echo "live faults: ok"
