#include "display/input.h"

#include <cstring>

#include "display/display.h"

namespace {

bool live = false;
input_layout layout = INPUT_LAYOUT_WINDOW;
int32_t keys[KEY_COUNT];
uint8_t tapped[KEY_COUNT];  // pressed since the last query of that key
int mouse_pos_x = 0, mouse_pos_y = 0, mouse_pos_x2 = 0, mouse_pos_y2 = 0, buttons = 0;
constexpr int queue_size = 1024;
int queue[queue_size];
int queued = 0;

// Virtual-key code -> character: 1-64 stay, letters become lower case, numeric-pad plus and minus.
int translate(int vk)
{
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
    default: return vk >= 112 && vk <= 123 ? KEY_F1 + vk - 112 : -1;
    }
}

void set_entry(int index, int down)
{
    keys[index] = down;
    if (down) tapped[index] = 1;
}

// Full-screen layout: letters by the Shift entry, digits at their code, keys without an index ignored.
void set_key_fullscreen(int vk, int down)
{
    if (vk >= 'A' && vk <= 'Z') {
        if (down) {
            set_entry(keys[KEY_SHIFT] ? vk : vk + 32, 1);
        } else {
            // Released in both cases: Shift may have changed while the letter was held.
            set_entry(vk, 0);
            set_entry(vk + 32, 0);
        }
        return;
    }
    if (vk >= '0' && vk <= '9') {
        set_entry(vk, down);
        return;
    }
    int index = vk == 17 || vk == 18 || vk == 107 || vk == 109 ? -1 : own_index(vk);
    if (index < 0) return;
    set_entry(index, down);
    if (index == KEY_SHIFT) set_entry(KEY_SHIFT2, down);
}

void set_key(int vk, int down)
{
    if (layout == INPUT_LAYOUT_FULLSCREEN) {
        set_key_fullscreen(vk, down);
        return;
    }
    int index = own_index(vk);
    if (index < 0) {
        set_entry(translate(vk), down);
        if (down && queued < queue_size) queue[queued++] = vk;
        return;
    }
    set_entry(index, down);
    if (index == KEY_SHIFT) set_entry(KEY_SHIFT2, down);
}

int pointer_value(int value) { return live ? value : 0; }

// The viewer's keys, by virtual-key code whatever the layout: held now, and pressed since last asked.
constexpr int VIEWER_KEYS = 256;
bool viewer_held[VIEWER_KEYS], viewer_pressed[VIEWER_KEYS];

void viewer_key(int vk, bool down)
{
    if (vk < 0 || vk >= VIEWER_KEYS) return;
    if (down && !viewer_held[vk]) viewer_pressed[vk] = true;
    viewer_held[vk] = down;
}

} // namespace

void input_open(int width, int height, input_layout l)
{
    layout = l;
    std::memset(keys, 0, sizeof keys);
    std::memset(tapped, 0, sizeof tapped);
    mouse_pos_x = width / 2;
    mouse_pos_y = height / 2;
    mouse_pos_x2 = layout == INPUT_LAYOUT_FULLSCREEN ? mouse_pos_x : 0;
    mouse_pos_y2 = layout == INPUT_LAYOUT_FULLSCREEN ? mouse_pos_y : 0;
    buttons = 0;
    queued = 0;
    std::memset(viewer_held, 0, sizeof viewer_held);
    std::memset(viewer_pressed, 0, sizeof viewer_pressed);
    live = true;
}

void input_close() { live = false; }

void input_event(const plat_event& e)
{
    switch (e.kind) {
    case PLAT_CLOSE: set_key(27, 1); break;  // closing the window is Escape; the window stays
    case PLAT_KEY_DOWN:
        set_key(e.key, 1);
        viewer_key(e.key, true);
        break;
    case PLAT_KEY_UP:
        set_key(e.key, 0);
        viewer_key(e.key, false);
        break;
    case PLAT_MOUSE_MOVE:
        mouse_pos_x = mouse_pos_x2 = e.x;
        mouse_pos_y = mouse_pos_y2 = e.y;
        break;
    case PLAT_BUTTON_DOWN:
    case PLAT_BUTTON_UP: {
        int middle = layout == INPUT_LAYOUT_FULLSCREEN ? 4 : 0;
        int bit = e.key == 1 ? 1 : e.key == 2 ? 2 : middle;
        buttons = e.kind == PLAT_BUTTON_DOWN ? (buttons | bit) : (buttons & ~bit);
        break;
    }
    }
}

int input_key_pressed(int vk)
{
    if (!live || vk < 0 || vk >= VIEWER_KEYS || !viewer_pressed[vk]) return 0;
    viewer_pressed[vk] = false;
    return 1;
}

int input_key_down(int index)
{
    if (!live || index < 0 || index >= KEY_COUNT) return 0;
    int down = keys[index] || tapped[index];
    tapped[index] = 0;
    return down;
}

int input_read_char()
{
    if (queued == 0) return 0;
    int vk = queue[0];
    std::memmove(queue, queue + 1, sizeof(int) * static_cast<size_t>(--queued));
    int c = translate(vk);
    if ((keys[KEY_SHIFT] || plat_caps_lock()) && c >= 'a' && c <= 'z') c -= 32;
    return static_cast<signed char>(c);
}

void input_flush_chars() { queued = 0; }

int input_mouse_x() { return pointer_value(mouse_pos_x); }
int input_mouse_y() { return pointer_value(mouse_pos_y); }
int input_mouse_x2() { return pointer_value(mouse_pos_x2); }
int input_mouse_y2() { return pointer_value(mouse_pos_y2); }
int input_mouse_buttons() { return pointer_value(buttons); }

int input_stick_x(int stick)
{
    if (stick != 0) return 0;
    return (keys[KEY_RIGHT] ? 255 : 0) - (keys[KEY_LEFT] ? 255 : 0);
}
int input_stick_y(int stick)
{
    if (stick != 0) return 0;
    return (keys[KEY_UP] ? 255 : 0) - (keys[KEY_DOWN] ? 255 : 0);
}
int input_stick_button(int stick) { return stick == 0 && keys[KEY_SPACE] ? 1 : 0; }
