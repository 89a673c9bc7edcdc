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
