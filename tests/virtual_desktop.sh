# Sourced by the GUI tests: a virtual X display with a window manager, set up by the test itself.
# Sourcing it makes `work` (a scratch folder) and `pids` (the processes started for the test); both go
# when the test ends, however it ends.
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

# Starts Xvfb at 1280x1024 and openbox on a free display and points DISPLAY at it; sound goes nowhere and
# SDL picks its X11 video driver whatever the caller's environment says.
start_desktop() {
  local display=:$(( 90 + RANDOM % 400 ))
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 1
  export SDL_AUDIODRIVER=dummy
  unset SDL_VIDEODRIVER
}

# Prints the id of the show's visible window once it appears (10 s at most); fails when none does.
wait_window() {
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name '^Vepa$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window appeared" >&2
  return 1
}

# A sound server of our own: PulseAudio with a sink that plays to nowhere, in a runtime folder of the test;
# SDL then plays through it. Its process id is in $pulse.
pulse=
start_pulse() {
  mkdir -p "$work/pulse"
  chmod 700 "$work/pulse"
  XDG_RUNTIME_DIR=$work/pulse HOME=$work/pulse pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --use-pid-file=no -L "module-null-sink sink_name=nowhere" \
    -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" >"$work/pulse.log" 2>&1 &
  pulse=$!
  pids+=("$pulse")
  export PULSE_SERVER=unix:$work/pulse/native SDL_AUDIODRIVER=pulseaudio
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return; sleep 0.1; done
  echo "the sound server did not start: $(cat "$work/pulse.log")" >&2
  return 1
}

# The length of a part in show time from a --stats report beside the music's; it fails unless they agree
# within the two frames at its ends (a part changes on the first frame after its mark is heard) and the
# 20 ms that a pause or a stall may leave. $3 names the case.
on_marks() {
  local shown music
  read -r shown music <<<"$(sed -n "s/.*part lengths.* $2 \([0-9.]*\) s (\([0-9.]*\) s).*/\1 \2/p" "$1")"
  [ -n "${shown:-}" ] || { echo "$3: no length of the $2 part in the report" >&2; return 1; }
  python3 -c "import sys; sys.exit(0 if abs($shown - $music) <= 0.054 else 1)" ||
    { echo "$3: the $2 part lasted $shown s in show time, the music $music s" >&2; return 1; }
  echo "$3: the $2 part lasted $shown s in show time, the music $music s"
}
