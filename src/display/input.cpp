/*
 * Turns the window's events into one input_state. Each key lands in the key table under an index
 * that depends on the layout, with a tapped flag so that a press released between two polls still
 * reads once. In the window layout, typed keys also enter a queue, and input_read_char applies
 * Shift and Caps Lock as it takes them out. The viewer's own keys are tracked apart by virtual-key
 * code, counting each press once. input_open resets the whole state and makes it live, and
 * input_close makes the key, viewer-key and pointer queries answer 0.
 */
#include "display/input.h"

#include <cstring>

namespace {

// Virtual-key code -> character: 1-64 stay, letters become lower case, numeric-pad plus and minus.
int translate(int vk)
{
    // Codes 1-64 pass unchanged, and letters 65-90 move up by 32, so 'A' (65) gives 97.
    if (vk >= 1 && vk <= 64) return vk;
    if (vk >= 65 && vk <= 90) return vk + 32;
    if (vk == 107) return 43;
    if (vk == 109) return 45;
    return 0;
}

// The keys with an index of their own; -1 for every other key.
int own_index(int vk)
{
    switch (vk) {
    case 8: return KEY_BACKSPACE;
    case 9: return KEY_TAB;
    case 13: return KEY_ENTER;
    case 16: return KEY_SHIFT;
    case 17: return KEY_CTRL;
    case 18: return KEY_ALT;
    case 27: return KEY_ESCAPE;
    case 32: return KEY_SPACE;
    case 35: return KEY_END;
    case 36: return KEY_HOME;
    case 37: return KEY_LEFT;
    case 38: return KEY_UP;
    case 39: return KEY_RIGHT;
    case 40: return KEY_DOWN;
    case 45: return KEY_INSERT;
    case 46: return KEY_DELETE;
    case 107: return 43;
    case 109: return 45;
    // F1-F12 (112-123) take consecutive indices from KEY_F1, so code 123 gives 272 + 11 = 283.
    default: return vk >= 112 && vk <= 123 ? KEY_F1 + vk - 112 : -1;
    }
}

void set_entry(input_state& in, int index, int down)
{
    in.keys[index] = down;
    // Only a press sets tapped; input_key_down clears it, so a press and release between two
    // queries still reads as down once.
    if (down) in.tapped[index] = 1;
}

// Full-screen layout: letters by the Shift entry, digits at their code, keys without an index ignored.
void set_key_fullscreen(input_state& in, int vk, int down)
{
    if (vk >= 'A' && vk <= 'Z') {
        if (down) {
            // With Shift held the letter keeps its code 65-90; otherwise it goes to 97-122, so 'A'
            // (65) without Shift sets entry 97.
            set_entry(in, in.keys[KEY_SHIFT] ? vk : vk + 32, 1);
        } else {
            // Released in both cases: Shift may have changed while the letter was held.
            set_entry(in, vk, 0);
            set_entry(in, vk + 32, 0);
        }
        return;
    }
    if (vk >= '0' && vk <= '9') {
        set_entry(in, vk, down);
        return;
    }
    // Ctrl, Alt and the numeric-pad plus and minus are dropped here, although own_index gives them
    // indices.
    int index = vk == 17 || vk == 18 || vk == 107 || vk == 109 ? -1 : own_index(vk);
    if (index < 0) return;
    set_entry(in, index, down);
    // Both Shift entries follow the single Shift code.
    if (index == KEY_SHIFT) set_entry(in, KEY_SHIFT2, down);
}

void set_key(input_state& in, int vk, int down)
{
    if (in.layout == INPUT_LAYOUT_FULLSCREEN) {
        set_key_fullscreen(in, vk, down);
        return;
    }
    int index = own_index(vk);
    if (index < 0) {
        // Every key that translate rejects (0) shares entry 0 of the table.
        set_entry(in, translate(vk), down);
        // Only presses are queued, and only while room is left; beyond 1024 waiting keys, further
        // ones are lost.
        if (down && in.queued < input_state::QUEUE_SIZE) in.queue[in.queued++] = vk;
        return;
    }
    set_entry(in, index, down);
    if (index == KEY_SHIFT) set_entry(in, KEY_SHIFT2, down);
}

int pointer_value(const input_state& in, int value) { return in.live ? value : 0; }

void viewer_key(input_state& in, int vk, bool down)
{
    if (vk < 0 || vk >= input_state::VIEWER_KEYS) return;
    // A press counts only on the change from up to down, so repeated down events while held add
    // nothing.
    if (down && !in.viewer_held[vk]) in.viewer_pressed[vk] = true;
    in.viewer_held[vk] = down;
}

} // namespace

void input_open(input_state& in, int width, int height, input_layout layout)
{
    in = input_state{};
    in.layout = layout;
    in.mouse_x = width / 2;
    in.mouse_y = height / 2;
    // Only the full-screen layout starts the second pointer pair at the centre; a window starts it
    // at 0.
    in.mouse_x2 = layout == INPUT_LAYOUT_FULLSCREEN ? in.mouse_x : 0;
    in.mouse_y2 = layout == INPUT_LAYOUT_FULLSCREEN ? in.mouse_y : 0;
    in.live = true;
}

void input_close(input_state& in) { in.live = false; }

void input_event(input_state& in, const plat_event& e)
{
    switch (e.kind) {
    case PLAT_CLOSE: set_key(in, 27, 1); break;  // closing the window is Escape; the window stays
    case PLAT_KEY_DOWN:
        set_key(in, e.key, 1);
        viewer_key(in, e.key, true);
        break;
    case PLAT_KEY_UP:
        set_key(in, e.key, 0);
        viewer_key(in, e.key, false);
        break;
    case PLAT_MOUSE_MOVE:
        in.mouse_x = in.mouse_x2 = e.x;
        in.mouse_y = in.mouse_y2 = e.y;
        break;
    case PLAT_BUTTON_DOWN:
    case PLAT_BUTTON_UP: {
        int middle = in.layout == INPUT_LAYOUT_FULLSCREEN ? 4 : 0;
        // Button 1 is left (1) and button 2 right (2); any other button is middle: 4 in full
        // screen, 0 in a window, where it changes no bit.
        int bit = e.key == 1 ? 1 : e.key == 2 ? 2 : middle;
        in.buttons = e.kind == PLAT_BUTTON_DOWN ? (in.buttons | bit) : (in.buttons & ~bit);
        break;
    }
    }
}

int input_key_pressed(input_state& in, int vk)
{
    if (!in.live || vk < 0 || vk >= input_state::VIEWER_KEYS || !in.viewer_pressed[vk]) return 0;
    in.viewer_pressed[vk] = false;
    return 1;
}

int input_key_down(input_state& in, int index)
{
    if (!in.live || index < 0 || index >= KEY_COUNT) return 0;
    int down = in.keys[index] || in.tapped[index];
    in.tapped[index] = 0;
    return down;
}

int input_read_char(input_state& in)
{
    if (in.queued == 0) return 0;
    int vk = in.queue[0];
    // Moves the rest down one slot to keep oldest-first order; the decremented count is the number
    // left.
    std::memmove(in.queue, in.queue + 1, sizeof(int) * static_cast<size_t>(--in.queued));
    int c = translate(vk);
    // Only a-z are raised, so 'a' (97) becomes 65.
    if ((in.keys[KEY_SHIFT] || plat_caps_lock()) && c >= 'a' && c <= 'z') c -= 32;
    return static_cast<signed char>(c);
}

void input_flush_chars(input_state& in) { in.queued = 0; }

int input_mouse_x(const input_state& in) { return pointer_value(in, in.mouse_x); }
int input_mouse_y(const input_state& in) { return pointer_value(in, in.mouse_y); }
int input_mouse_x2(const input_state& in) { return pointer_value(in, in.mouse_x2); }
int input_mouse_y2(const input_state& in) { return pointer_value(in, in.mouse_y2); }
int input_mouse_buttons(const input_state& in) { return pointer_value(in, in.buttons); }

int input_stick_x(const input_state& in, int stick)
{
    if (stick != 0) return 0;
    // Right alone gives 255, left alone -255, and both together 0.
    return (in.keys[KEY_RIGHT] ? 255 : 0) - (in.keys[KEY_LEFT] ? 255 : 0);
}
int input_stick_y(const input_state& in, int stick)
{
    if (stick != 0) return 0;
    return (in.keys[KEY_UP] ? 255 : 0) - (in.keys[KEY_DOWN] ? 255 : 0);
}
int input_stick_button(const input_state& in, int stick) { return stick == 0 && in.keys[KEY_SPACE] ? 1 : 0; }
