#!/usr/bin/env bash
# The setup dialog on a virtual X display with a window manager, as a person would use it: it opens centred
# with its controls, Enter starts the show full screen, Escape and the close box end the program quietly,
# the radio buttons choose the driver, a click on the picture asks the desktop to open the about page, and
# a completed sound set-up stays in use after a cancelled one.
set -euo pipefail
velmora=$1
source "$(dirname "$0")/virtual_desktop.sh"
start_desktop
eval "$(xdotool getdisplaygeometry --shell | sed 's/^/SCREEN_/')"

# The sound goes to a file (SDL's disk driver), so the test can tell whether a device played the music.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/sound.raw
# A stand-in for the desktop's browser: it only writes down the address it was asked to open.
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config NO_AT_BRIDGE=1
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
cat >"$XDG_DATA_HOME/applications/velmora-test-browser.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Test browser
Exec=sh -c 'echo "\$1" >>"$work/opened.txt"' sh %u
MimeType=text/html;
EOF
printf '[Default Applications]\ntext/html=velmora-test-browser.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

fail() { echo "$*" >&2; [ -f "$work/run.log" ] && cat "$work/run.log" >&2; exit 1; }

# Starts the program with no options and waits for its dialog; sets `show` and `dialog`.
start_dialog() {
  rm -f "$SDL_DISKAUDIOFILE"
  "$velmora" >"$work/run.log" 2>&1 &
  show=$!
  dialog=
  for _ in $(seq 100); do
    dialog=$(xdotool search --onlyvisible --name '^Velmora Passage$' 2>/dev/null | head -n 1 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || fail "the setup dialog did not appear"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog" 2>/dev/null || true
}

# Clicks the dialog at a point given in dialog units (the dialog is 180 x 97 of them).
click_at() {
  xdotool mousemove --window "$dialog" $(($1 * WIDTH / 180)) $(($2 * HEIGHT / 97)) click 1
  sleep 0.3
}
# The controls' middles, in dialog units.
go() { click_at 135 83; }
configure_sound() { click_at 47 83; }
window_mode() { click_at 102 64; }
direct_draw_3() { click_at 102 45; }
direct_draw_7() { click_at 102 26; }
picture() { click_at 49 40; }

# Waits for the program to end by itself; fails unless it exits with code 0 and shows no message.
expect_quiet_end() {
  for _ in $(seq 100); do kill -0 "$show" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$show" 2>/dev/null && fail "$1: the program did not end"
  wait "$show" && code=0 || code=$?
  [ "$code" -eq 0 ] || fail "$1: exit code $code"
  if grep -E "^(Error|Failed): |aborted|MIDAS" "$work/run.log" >/dev/null; then fail "$1: a message was shown"; fi
  return 0
}

# Waits for the show's window and checks that it is full screen (1) or a window (0); ends the show.
expect_show() {
  local id
  id=$(wait_window) || fail "$1: the show did not start"
  sleep 2.5
  # Making the renderer may replace the first window with a new one: look again.
  id=$(wait_window) || fail "$1: the show's window went away"
  eval "$(xdotool getwindowgeometry --shell "$id")"
  if [ "$2" -eq 1 ]; then
    [ "$WIDTH" -eq "$SCREEN_WIDTH" ] && [ "$HEIGHT" -eq "$SCREEN_HEIGHT" ] || fail "$1: not full screen ($WIDTH x $HEIGHT)"
  else
    [ "$WIDTH" -lt "$SCREEN_WIDTH" ] && [ $((WIDTH % 320)) -eq 0 ] || fail "$1: not the window driver ($WIDTH x $HEIGHT)"
  fi
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus "$id" 2>/dev/null || true
  xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
  expect_quiet_end "$1"
}

# The dialog, centred on the screen; a screenshot to look at.
start_dialog
echo "dialog $WIDTH x $HEIGHT at $X,$Y"
[ $(((X + WIDTH / 2 - SCREEN_WIDTH / 2) ** 2)) -le 400 ] || fail "dialog not centred across ($X)"
[ $(((Y + HEIGHT / 2 - SCREEN_HEIGHT / 2) ** 2)) -le 4096 ] || fail "dialog not centred down ($Y)"
import -window root "${GUI_DIALOG_SCREENSHOT:-$work/dialog.png}" 2>/dev/null || true
# Enter at once: DirectDraw 7, full screen, with the sound on the default device.
xdotool key Return
expect_show "Enter" 1
[ -s "$SDL_DISKAUDIOFILE" ] || fail "Enter: the default sound device did not play"

# Escape and the close box end the program with no message and exit code 0.
start_dialog
xdotool key Escape
expect_quiet_end "Escape"
wait_window >/dev/null 2>&1 && fail "Escape: the show started"
start_dialog
xdotool key alt+F4
expect_quiet_end "the close box"

# Window Mode then Go: the window driver.
start_dialog
window_mode
go
expect_show "Window Mode, Go" 0

# DirectDraw 3 (NT) then DirectDraw 7: full screen again.
start_dialog
direct_draw_3
direct_draw_7
go
expect_show "DirectDraw 3, DirectDraw 7, Go" 1

# A click on the picture asks the desktop to open the about page; the dialog stays.
start_dialog
picture
for _ in $(seq 50); do [ -s "$work/opened.txt" ] && break; sleep 0.1; done
grep -E "^(file://)?/.*/about\.html$" "$work/opened.txt" >/dev/null || fail "the about page was not asked for"
xdotool search --onlyvisible --name '^Velmora Passage$' >/dev/null || fail "the dialog went away"
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool key Escape
expect_quiet_end "after the picture"

# The sound set-up: "No sound" chosen and completed, then a second set-up cancelled; the show then plays
# without a device, as configured (detection stays off).
sound_setup() {
  configure_sound
  local id=
  for _ in $(seq 50); do
    id=$(xdotool search --onlyvisible --name '^Sound set-up$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || fail "the sound set-up did not appear"
  xdotool windowactivate --sync "$id" 2>/dev/null || true
  sleep 0.3
  xdotool key "$1"
  sleep 0.2
  xdotool key "$2"
  for _ in $(seq 50); do xdotool search --onlyvisible --name '^Sound set-up$' >/dev/null 2>&1 || break; sleep 0.1; done
  xdotool search --onlyvisible --name '^Sound set-up$' >/dev/null 2>&1 && fail "the sound set-up stayed open"
  xdotool search --onlyvisible --name '^Velmora Passage$' >/dev/null || fail "the dialog went away after the sound set-up"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  sleep 0.2
}
start_dialog
sound_setup End alt+o     # the last device, "No sound"; OK
sound_setup Home Escape   # the default device, but cancelled
go
expect_show "sound set-up, Go" 1
[ -e "$SDL_DISKAUDIOFILE" ] && fail "the show opened a sound device after \"No sound\" was configured"
echo "gui dialog: ok"
