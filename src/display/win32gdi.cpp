// The window driver: a desktop window showing a 32-bit bitmap stored bottom row first (blue, green, red, x),
// with the window's keyboard and mouse turned into the key table, a character queue and a keyboard joystick.
#include <cstring>
#include <iterator>

#include "common/error_text.h"
#include "display/drivers.h"
#include "display/input.h"
#include "platform/platform.h"

namespace {

int open_flag = 0;  // guards blit, close and the window handle
uint32_t* bits = nullptr;
int width = 0, height = 0;
int doubling = 0;
int window_handle = 1;  // what DISPLAY_HANDLE hands out: the window is the platform's single window

enum gdi_error_code { GDI_OK, GDI_NO_MEMORY, GDI_NO_WINDOW, GDI_NO_BITMAP, GDI_NO_CONTEXT, GDI_BAD_MODE, GDI_ERROR_COUNT };
constexpr const char* gdi_texts[] = {
    "[Win32gdi] No error, so far...",
    "[Win32gdi] Unable to allocate memory",
    "[Win32gdi] Failed opening window",
    "[Win32gdi] Unable to get a Device Independent Bitmap",
    "[Win32gdi] No device context",
    "[Win32gdi] Requested mode not supported",
};
static_assert(std::size(gdi_texts) == GDI_ERROR_COUNT, "every error code has its text");
int error_code = GDI_OK;

input_state input;  // the window's keys, typed characters and pointer

void on_event(const plat_event& e) { input_event(input, e); }
void pump() { plat_window_pump(on_event); }

int gdi_open(int w, int h, const char* title, unsigned)
{
    if (w <= 0 || h <= 0 || !plat_window_open(w, h, title)) {
        error_code = GDI_NO_WINDOW;
        return 0;
    }
    if (!plat_window_context()) {
        plat_window_close();
        error_code = GDI_NO_CONTEXT;
        return 0;
    }
    bits = static_cast<uint32_t*>(mem_get(static_cast<size_t>(w) * h * 4));
    if (!bits || !plat_window_bitmap(w, h)) {
        if (bits) mem_release(bits);
        bits = nullptr;
        plat_window_close();
        error_code = GDI_NO_BITMAP;
        return 0;
    }
    std::memset(bits, 0, static_cast<size_t>(w) * h * 4);
    input_open(input, w, h, INPUT_LAYOUT_WINDOW);
    width = w;
    height = h;
    open_flag = 1;
    return 1;
}

int gdi_close()
{
    if (!open_flag) return 0;
    plat_window_close();
    mem_release(bits);
    bits = nullptr;
    open_flag = 0;
    input_close(input);
    return 1;
}

// Source pixel p (red in byte 0) as a bitmap word: bytes blue, green, red, then the fourth byte, which the
// driver never sets: the bitmap starts cleared, so that byte is 0 in every pixel and stays 0 when the word
// is written whole. Writing whole words spares reading the bitmap back, which costs more than the
// conversion itself.
inline void put(uint32_t* dst, uint32_t p) { *dst = (p >> 16 & 0xFFu) | (p & 0xFF00u) | (p & 0xFFu) << 16; }

// A row of count pixels, four at a time in vector registers.
void put_row(uint32_t* dst, const uint32_t* src, int count)
{
    using words4 = uint32_t __attribute__((vector_size(16)));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        words4 p;
        std::memcpy(&p, src + i, sizeof p);
        words4 d = (p >> 16 & 0xFFu) | (p & 0xFF00u) | (p & 0xFFu) << 16;
        std::memcpy(dst + i, &d, sizeof d);
    }
    for (; i < count; ++i) put(dst + i, src[i]);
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
            put_row(d, s, r.width);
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
    case DISPLAY_DOUBLE_ON: doubling = 1; return 1;
    case DISPLAY_DOUBLE_OFF: doubling = 0; return 1;
    case DISPLAY_WAIT: pump(); return 1;
    case DISPLAY_HANDLE:
        if (!open_flag) return 0;
        *static_cast<int*>(arg) = window_handle;
        return 1;
    default: return 0;
    }
}

// A window has no display modes to choose from: one mode of unknown size and depth.
int gdi_enum_modes(mode_callback callback, int user)
{
    mode_info unknown{-1, -1, -1};
    callback(&unknown, user);
    return 1;
}

const char* gdi_error_text()
{
    return take_error_text(gdi_texts, GDI_ERROR_COUNT, error_code, "[Win32gdi] Ambiguous error...");
}

int gdi_key_down(int index)
{
    pump();
    return open_flag ? input_key_down(input, index) : 0;
}

int gdi_read_char()
{
    pump();
    return input_read_char(input);
}

void gdi_flush_chars() { input_flush_chars(input); }

int gdi_key_pressed(int vk) { return input_key_pressed(input, vk); }

// The pointer queries see the events that are waiting first.
template <int (*query)(const input_state&)>
int pumped()
{
    pump();
    return query(input);
}

template <int (*query)(const input_state&, int)>
int stick(int n)
{
    return query(input, n);
}

} // namespace

const display_driver win32gdi_driver = {
    .name = "win32gdi",
    .description = "Win32 GDI driver / v0.4 / the Velmora Passage team",
    .open = gdi_open,
    .close = gdi_close,
    .blit = gdi_blit,
    .control = gdi_control,
    .enum_modes = gdi_enum_modes,
    .error_text = gdi_error_text,
    .key_down = gdi_key_down,
    .read_char = gdi_read_char,
    .flush_chars = gdi_flush_chars,
    .mouse_x = pumped<input_mouse_x>,
    .mouse_y = pumped<input_mouse_y>,
    .mouse_x2 = pumped<input_mouse_x2>,
    .mouse_y2 = pumped<input_mouse_y2>,
    .mouse_buttons = pumped<input_mouse_buttons>,
    .stick_x = stick<input_stick_x>,
    .stick_y = stick<input_stick_y>,
    .stick_button = stick<input_stick_button>,
    .key_pressed = gdi_key_pressed,
};

const uint32_t* win32gdi_bits() { return bits; }
