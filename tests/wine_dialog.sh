#!/usr/bin/env bash
# velmora.exe under Wine on a virtual desktop, used as a person would: the Win32 setup dialog opens centred
# with caption "Velmora Passage"; Enter starts the show full screen with the sound on the default device;
# Escape and the close box end the program with exit code 0; "Window Mode" then Go gives a window (with
# no sound server the music keeps time silently); a click on the picture has the system open the about
# page; a completed sound set-up ("No sound") stays in use after a cancelled one. Without data.wef beside
# the program, Windows' message box says "CRC Check on zip failed" and OK ends the program with code 0.
#   tests/wine_dialog.sh build-win/velmora.exe
# Screenshots are kept where WINE_DIALOG_SCREENSHOT, WINE_SHOW_SCREENSHOT and WINE_ERROR_SCREENSHOT say.
set -euo pipefail
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/wine_desktop.sh"
start_wine_desktop 72
eval "$(xdotool getdisplaygeometry --shell | sed 's/^/SCREEN_/')"

# A stand-in for the desktop's browser: Wine hands web pages to xdg-open, which only writes down what it
# was asked to open. Windows knows .html files as web pages.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$1" >>"%s/opened.txt"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH=$work/bin:$PATH
"$wine" reg add 'HKCR\.html' /ve /d htmlfile /f >/dev/null 2>&1
# The sound goes to a file (SDL's disk driver), so the test can tell whether a device played the music.
sound=$work/sound.raw
export SDL_DISKAUDIOFILE
SDL_DISKAUDIOFILE=$(windows_path "$work")\\sound.raw

fail() { echo "$*" >&2; [ -f "$work/run.log" ] && grep -v "^ALSA lib" "$work/run.log" >&2; exit 1; }

# Starts the program with no options and waits for its dialog; sets `show` and `dialog`. With "system" as
# $1 the sound goes to the system's devices (here: none) instead of the file.
start_dialog() {
  rm -f "$sound"
  if [ "${1:-}" = system ]; then
    "$wine" "$exe" >"$work/run.log" 2>&1 &
  else
    SDL_AUDIODRIVER=disk "$wine" "$exe" >"$work/run.log" 2>&1 &
  fi
  show=$!
  dialog=$(wait_named "Velmora Passage" 150) || fail "the setup dialog did not appear"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  focus "$dialog"
}

# Clicks the dialog at a point given in dialog units (its client area is 180 x 97 of them).
click_at() {
  xdotool mousemove --window "$dialog" $(($1 * WIDTH / 180)) $(($2 * HEIGHT / 97)) click 1
  sleep 0.3
}
go() { click_at 135 83; }
configure_sound() { click_at 47 83; }
window_mode() { click_at 102 64; }
picture() { click_at 49 40; }

# Waits for the program to end by itself; fails unless it exits with code 0 and showed no message.
expect_quiet_end() {
  for _ in $(seq 150); do kill -0 "$show" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$show" 2>/dev/null && fail "$1: the program did not end"
  wait "$show" && code=0 || code=$?
  [ "$code" -eq 0 ] || fail "$1: exit code $code"
  if grep -E "^(Error|Failed): |aborted|MIDAS" "$work/run.log" >/dev/null; then fail "$1: a message was shown"; fi
  return 0
}

# Waits for the show's window and checks that it is full screen (1) or a window (0); Escape ends the show.
expect_show() {
  local id
  id=$(wait_named Vepa 200) || fail "$1: the show did not start"
  sleep 3
  id=$(wait_named Vepa) || fail "$1: the show's window went away"
  eval "$(xdotool getwindowgeometry --shell "$id")"
  if [ "$2" -eq 1 ]; then
    [ "$WIDTH" -eq "$SCREEN_WIDTH" ] && [ "$HEIGHT" -eq "$SCREEN_HEIGHT" ] || fail "$1: not full screen ($WIDTH x $HEIGHT)"
  else
    [ "$WIDTH" -lt "$SCREEN_WIDTH" ] && [ $((WIDTH % 320)) -eq 0 ] || fail "$1: not the window driver ($WIDTH x $HEIGHT)"
  fi
  [ -n "${3:-}" ] && import -window root "$3" 2>/dev/null
  focus "$id"
  xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
  expect_quiet_end "$1"
}

# The dialog, centred on the screen; Enter: DirectDraw 7, full screen, the sound on the default device.
start_dialog
echo "dialog $WIDTH x $HEIGHT at $X,$Y"
[ $(((X + WIDTH / 2 - SCREEN_WIDTH / 2) ** 2)) -le 400 ] || fail "dialog not centred across ($X)"
[ $(((Y + HEIGHT / 2 - SCREEN_HEIGHT / 2) ** 2)) -le 4096 ] || fail "dialog not centred down ($Y)"
import -window root "${WINE_DIALOG_SCREENSHOT:-$work/dialog.png}" 2>/dev/null || true
xdotool key Return
expect_show "Enter" 1 "${WINE_SHOW_SCREENSHOT:-$work/show.png}"
[ -s "$sound" ] || fail "Enter: the default sound device did not play"

# Escape and the close box end the program with no message and exit code 0.
start_dialog
xdotool key Escape
expect_quiet_end "Escape"
wait_named Vepa 10 >/dev/null && fail "Escape: the show started"
start_dialog
xdotool key alt+F4
expect_quiet_end "the close box"

# Window Mode then Go: the window driver; no sound server, so the music keeps time silently.
start_dialog system
window_mode
go
expect_show "Window Mode, Go" 0

# A click on the picture has the system open the about page; the dialog stays.
start_dialog
picture
for _ in $(seq 100); do [ -s "$work/opened.txt" ] && break; sleep 0.1; done
grep -E "^file://.*/about\.html$" "$work/opened.txt" >/dev/null || fail "the about page was not asked for"
wait_named "Velmora Passage" 1 >/dev/null || fail "the dialog went away"
focus "$dialog"
xdotool key Escape
expect_quiet_end "after the picture"

# The sound set-up: "No sound" chosen and completed, then a second set-up cancelled; the show then plays
# without a device, as configured.
sound_setup() {
  configure_sound
  local id
  id=$(wait_named "Sound set-up" 50) || fail "the sound set-up did not appear"
  focus "$id"
  sleep 0.3
  xdotool key "$1"
  sleep 0.2
  xdotool key "$2"
  for _ in $(seq 50); do wait_named "Sound set-up" 1 >/dev/null || break; done
  wait_named "Sound set-up" 1 >/dev/null && fail "the sound set-up stayed open"
  wait_named "Velmora Passage" 1 >/dev/null || fail "the dialog went away after the sound set-up"
  focus "$dialog"
  sleep 0.2
}
start_dialog
sound_setup End alt+o     # the last device, "No sound"; OK
sound_setup Home Escape   # the default device, but cancelled
go
expect_show "sound set-up, Go" 1
[ -e "$sound" ] && fail "the show opened a sound device after \"No sound\" was configured"

# Without data.wef beside it: the system's message box (Wine's own message box code reports the text it
# shows), caption "Error"; OK ends the program with code 0.
mkdir "$work/alone"
cp "$exe" "$work/alone/"
WINEDEBUG=-all,+msgbox "$wine" "$work/alone/$(basename "$exe")" >"$work/run.log" 2>&1 &
show=$!
box=$(wait_named Error 150) || fail "no message box"
grep -q 'msgbox.*L"CRC Check on zip failed"' "$work/run.log" || fail "the message box does not say \"CRC Check on zip failed\""
sleep 0.5
import -window root "${WINE_ERROR_SCREENSHOT:-$work/error.png}" 2>/dev/null || true
kill -0 "$show" 2>/dev/null || fail "the program did not wait for the box"
focus "$box"
xdotool key Return
for _ in $(seq 100); do kill -0 "$show" 2>/dev/null || break; sleep 0.1; done
kill -0 "$show" 2>/dev/null && fail "the message box did not close"
wait "$show" && code=0 || code=$?
[ "$code" -eq 0 ] || fail "exit code $code after the message box"
echo "wine dialog: ok"
