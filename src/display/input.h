// The input state of a display's window: the key table, the queue of typed characters with Shift and Caps
// Lock, a joystick emulated on the keyboard, and the pointer. Each driver keeps one of its own, so closing
// one display leaves the input of another still open as it was.
#pragma once
#include <cstdint>

#include "display/display.h"
#include "platform/platform.h"

// How keys and buttons reach the key table. Window: letters always at 97-122, Ctrl 263, Alt 264, the
// numeric-pad plus and minus at 43 and 45, other keys of code 1-64 at their code and the rest at 0, typed
// keys queued, no middle button. Full screen: letters at 65-90 while Shift (260) is down, else 97-122,
// keys without an index of their own ignored, nothing queued, the middle button bit 2 (value 4).
enum input_layout { INPUT_LAYOUT_WINDOW, INPUT_LAYOUT_FULLSCREEN };

// One window's input. Starts not live; a driver owns it and feeds it the events of its own pump.
struct input_state {
    static constexpr int QUEUE_SIZE = 1024, VIEWER_KEYS = 256;
    bool live = false;
    input_layout layout = INPUT_LAYOUT_WINDOW;
    int32_t keys[KEY_COUNT] = {};
    uint8_t tapped[KEY_COUNT] = {};  // pressed since the last query of that key
    int mouse_x = 0, mouse_y = 0, mouse_x2 = 0, mouse_y2 = 0, buttons = 0;
    int queue[QUEUE_SIZE] = {};  // virtual-key codes typed, oldest first
    int queued = 0;
    // The viewer's keys by virtual-key code: held now, and pressed since last asked.
    bool viewer_held[VIEWER_KEYS] = {}, viewer_pressed[VIEWER_KEYS] = {};
};

// Clears the key table, the queue and the buttons, takes the layout and puts the pointer at the centre of
// a width x height client area (the second pair at 0 in the window layout, at the centre in the full-screen
// layout); input is then live.
void input_open(input_state& in, int width, int height, input_layout layout);
// Input is no longer live: key, pointer and stick queries answer 0 until the next input_open.
void input_close(input_state& in);
// Applies one window event: keys go to the key table (and typed keys to the queue), the close box counts
// as Escape pressed, pointer moves and buttons update the pointer state.
void input_event(input_state& in, const plat_event& e);

// 1 while the key of index 0..511 is down, and once for a press released before this query saw it (a quick
// tap between two polls still reads as down once). 0 outside 0..511 or while input is not live.
int input_key_down(input_state& in, int index);
// 1 once for each press of the key of Windows virtual-key code vk (0..255) since it was last asked,
// whatever the layout (the viewer's own keys: Space, F12); 0 while input is not live.
int input_key_pressed(input_state& in, int vk);
// The next typed character (letters upper case with Shift or Caps Lock), 0 when the queue is empty.
int input_read_char(input_state& in);
void input_flush_chars(input_state& in);
// The pointer position of the last move in client pixels, the second pair as kept by the window driver,
// and the buttons (bit 0 left, bit 1 right, bit 2 middle in the full-screen layout); 0 while input is not
// live.
int input_mouse_x(const input_state& in);
int input_mouse_y(const input_state& in);
int input_mouse_x2(const input_state& in);
int input_mouse_y2(const input_state& in);
int input_mouse_buttons(const input_state& in);
// Joystick 0 on the arrow keys and Space: x and y in -255..255 (right and up positive), the button 0 or 1.
// Other sticks read 0.
int input_stick_x(const input_state& in, int stick);
int input_stick_y(const input_state& in, int stick);
int input_stick_button(const input_state& in, int stick);
