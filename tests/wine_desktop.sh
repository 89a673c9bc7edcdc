# Sourced by the Wine tests: a virtual X display with a window manager and a Wine prefix of the test's own,
# all in a scratch folder. Sourcing it makes `work` (the scratch folder) and `pids` (processes started for
# the test); when the test ends, however it ends, Wine's processes are ended, the display and the window
# manager stopped and the folder removed.
work=$(mktemp -d)
pids=()
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# Wine keeps everything in the scratch folder: its prefix, and the home and desktop folders it writes to.
export WINEPREFIX=$work/prefix HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
mkdir -p "$HOME"
cleanup() {
  if [ -d "$WINEPREFIX" ]; then "$wineserver" -k 2>/dev/null || true; "$wineserver" -w 2>/dev/null || true; fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb at 1280x1024 on the first free display from number $1 to 79, then openbox, and makes the
# Wine prefix (its first start) on it. The show's sound goes nowhere unless a test says otherwise.
start_wine_desktop() {
  local n=$1
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do
    n=$((n + 1))
    [ "$n" -le 79 ] || { echo "no free X display from :$1 to :79" >&2; return 1; }
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=:$n
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  "$wine" wineboot --init >"$work/wineboot.log" 2>&1
  "$wineserver" -w
  # One server for all the test's runs, ended by the cleanup.
  "$wineserver" -p
  unset SDL_VIDEODRIVER SDL_AUDIODRIVER
}

# The Windows form of a path of this machine (Z:\...).
windows_path() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# Prints the id of the visible window named exactly $1 once it appears ($2 tenths of a second at most,
# default 100); fails when none does.
wait_named() {
  local id
  for _ in $(seq "${2:-100}"); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Gives the keyboard to a window, as a click on it would.
focus() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null || true; }
