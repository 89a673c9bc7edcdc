// The window driver: a desktop window showing a 32-bit bitmap stored bottom row first (blue, green, red, x),
// with the window's keyboard and mouse turned into the key table, a character queue and a keyboard joystick.
#include <cstring>

#include "display/drivers.h"
#include "platform/platform.h"

namespace {

int open_flag = 0;     // guards blit, close and control 9
int pointer_flag = 0;  // guards the pointer queries
uint32_t* bits = nullptr;
int width = 0, height = 0;
int doubling = 0;
int32_t keys[KEY_COUNT];
int mouse_pos_x = 0, mouse_pos_y = 0, mouse_pos_x2 = 0, mouse_pos_y2 = 0, buttons = 0;
constexpr int queue_size = 1024;
int queue[queue_size];
int queued = 0;
int error_code = 0;
int window_handle = 1;  // what control 9 hands out: the window is the platform's single window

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

void set_key(int vk, int down)
{
    int index = own_index(vk);
    if (index < 0) {
        keys[translate(vk)] = down;
        if (down && queued < queue_size) queue[queued++] = vk;
        return;
    }
    keys[index] = down;
    if (index == KEY_SHIFT) keys[KEY_SHIFT2] = down;
}

void window_proc(const plat_event& e)
{
    switch (e.kind) {
    case PLAT_CLOSE: set_key(27, 1); break;  // closing the window is Escape; the window stays
    case PLAT_KEY_DOWN: set_key(e.key, 1); break;
    case PLAT_KEY_UP: set_key(e.key, 0); break;
    case PLAT_MOUSE_MOVE:
        mouse_pos_x = mouse_pos_x2 = e.x;
        mouse_pos_y = mouse_pos_y2 = e.y;
        break;
    case PLAT_BUTTON_DOWN:
    case PLAT_BUTTON_UP: {
        int bit = e.key == 1 ? 1 : e.key == 2 ? 2 : 0;
        buttons = e.kind == PLAT_BUTTON_DOWN ? (buttons | bit) : (buttons & ~bit);
        break;
    }
    }
}

void pump() { plat_window_pump(window_proc); }

int gdi_open(int w, int h, const char* title, unsigned)
{
    if (w <= 0 || h <= 0 || !plat_window_open(w, h, title)) {
        error_code = 2;
        return 0;
    }
    if (!plat_window_context()) {
        plat_window_close();
        error_code = 4;
        return 0;
    }
    bits = static_cast<uint32_t*>(mem_get(static_cast<size_t>(w) * h * 4));
    if (!bits || !plat_window_bitmap(w, h)) {
        if (bits) mem_release(bits);
        bits = nullptr;
        plat_window_close();
        error_code = 3;
        return 0;
    }
    std::memset(bits, 0, static_cast<size_t>(w) * h * 4);
    mouse_pos_x = w / 2;
    mouse_pos_y = h / 2;
    std::memset(keys, 0, sizeof keys);
    mouse_pos_x2 = mouse_pos_y2 = buttons = 0;
    queued = 0;
    width = w;
    height = h;
    open_flag = pointer_flag = 1;
    return 1;
}

int gdi_close()
{
    if (!open_flag) return 0;
    plat_window_close();
    mem_release(bits);
    bits = nullptr;
    open_flag = pointer_flag = 0;
    return 1;
}

// Writes source pixel p (red in byte 0) as bitmap bytes blue, green, red, keeping the fourth byte.
inline void put(uint32_t* dst, uint32_t p)
{
    uint8_t* d = reinterpret_cast<uint8_t*>(dst);
    d[0] = static_cast<uint8_t>(p >> 16);
    d[1] = static_cast<uint8_t>(p >> 8);
    d[2] = static_cast<uint8_t>(p);
}

int gdi_blit(int dst_x, int dst_y, const pixmap* src, int src_x, int src_y, int w, int h)
{
    if (!open_flag) return 0;
    pump();
    blit_rect r{dst_x, dst_y, src_x, src_y, w, h};
    bool visible = display_clip(r, src, width, height);
    if (visible && doubling) {
        // The doubled rectangle must stay inside the bitmap as well.
        if (r.dst_x + 2 * r.width > width) r.width = (width - r.dst_x) / 2;
        if (r.dst_y + 2 * r.height > height) r.height = (height - r.dst_y) / 2;
        visible = r.width > 0 && r.height > 0;
    }
    if (visible && !doubling) {
        for (int k = 0; k < r.height; ++k) {
            const uint32_t* s = src->pixels + src->rows[r.src_y + k] + r.src_x;
            uint32_t* d = bits + static_cast<size_t>(height - 1 - (r.dst_y + k)) * width + r.dst_x;
            for (int i = 0; i < r.width; ++i) put(d + i, s[i]);
        }
    } else if (visible) {
        for (int k = 0; k < r.height; ++k) {
            const uint32_t* s = src->pixels + src->rows[r.src_y + k] + r.src_x;
            int64_t row = height - 2 * (k + 1) - r.dst_y;
            uint32_t* d = bits + row * width + r.dst_x;
            for (int i = 0; i < r.width; ++i) {
                put(d + 2 * i, s[i]);
                put(d + 2 * i + 1, s[i]);
            }
            // Copy the window-wide run that ends with the doubled span onto the words after it: for a
            // full-width span this is the bitmap row above, so each source row fills two screen rows.
            int64_t from = row * width + r.dst_x + 2 * r.width - width;
            int64_t skip = from < 0 ? -from : 0;
            mem_copy32(bits + from + skip + width, bits + from + skip, static_cast<uint32_t>(width - skip));
        }
    }
    plat_window_present(bits, width, height);
    return 1;
}

int gdi_control(int code, void* arg)
{
    switch (code) {
    case 1: doubling = 1; return 1;
    case 2: doubling = 0; return 1;
    case 7: pump(); return 1;
    case 9:
        if (!open_flag) return 0;
        *static_cast<int*>(arg) = window_handle;
        return 1;
    default: return 0;
    }
}

int gdi_enum_modes(mode_callback callback, int user)
{
    mode_info m{-1, -1, -1};
    callback(&m, user);
    return 1;
}

const char* gdi_error_text()
{
    static const char* const texts[] = {
        "[Win32gdi] No error, so far...",
        "[Win32gdi] Unable to allocate memory",
        "[Win32gdi] Failed opening window",
        "[Win32gdi] Unable to get a Device Independent Bitmap",
        "[Win32gdi] No device context",
        "[Win32gdi] Requested mode not supported",
    };
    const char* t = error_code >= 0 && error_code <= 5 ? texts[error_code] : "[Win32gdi] Ambiguous error...";
    error_code = 0;
    return t;
}

int gdi_key_down(int index)
{
    pump();
    if (!open_flag || index < 0 || index >= KEY_COUNT) return 0;
    return keys[index];
}

int gdi_read_char()
{
    pump();
    if (queued == 0) return 0;
    int vk = queue[0];
    std::memmove(queue, queue + 1, sizeof(int) * static_cast<size_t>(--queued));
    int c = translate(vk);
    if ((keys[KEY_SHIFT] || plat_caps_lock()) && c >= 'a' && c <= 'z') c -= 32;
    return static_cast<signed char>(c);
}

void gdi_flush_chars() { queued = 0; }

int pointer_value(int value)
{
    pump();
    return pointer_flag ? value : 0;
}
int gdi_mouse_x() { return pointer_value(mouse_pos_x); }
int gdi_mouse_y() { return pointer_value(mouse_pos_y); }
int gdi_mouse_x2() { return pointer_value(mouse_pos_x2); }
int gdi_mouse_y2() { return pointer_value(mouse_pos_y2); }
int gdi_mouse_buttons() { return pointer_value(buttons); }

int gdi_stick_x(int stick)
{
    if (stick != 0) return 0;
    return (keys[KEY_RIGHT] ? 255 : 0) - (keys[KEY_LEFT] ? 255 : 0);
}
int gdi_stick_y(int stick)
{
    if (stick != 0) return 0;
    return (keys[KEY_UP] ? 255 : 0) - (keys[KEY_DOWN] ? 255 : 0);
}
int gdi_stick_button(int stick) { return stick == 0 && keys[KEY_SPACE] ? 1 : 0; }

} // namespace

const display_driver win32gdi_driver = {
    "win32gdi", "Win32 GDI driver / v0.4 / the Velmora Passage team",
    gdi_open, gdi_close, gdi_blit, gdi_control, gdi_enum_modes, gdi_error_text, gdi_key_down, gdi_read_char,
    gdi_flush_chars, gdi_mouse_x, gdi_mouse_y, gdi_mouse_x2, gdi_mouse_y2, gdi_mouse_buttons, gdi_stick_x,
    gdi_stick_y, gdi_stick_button,
};

const uint32_t* win32gdi_bits() { return bits; }
