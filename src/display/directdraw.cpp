// The full-screen drivers dx7 and dx3: one template over the full-screen service, each instance with its
// own state. Full screen, they take the screen in a 320x240 display mode of the requested depth and write
// every frame straight into the visible primary surface; windowed, the surface fills a window's client
// area in the desktop's format. Pixels are converted by the surface's format code.

#include "common/error_text.h"
#include "display/convert.h"
#include "display/drivers.h"
#include "display/input.h"
#include "platform/platform.h"

namespace {

enum dd_error_code {
    DD_OK, DD_NO_LIBRARY, DD_NO_ENTRY_POINT, DD_NO_OBJECT, DD_NO_COOPERATION, DD_NO_PRIMARY, DD_NO_PIXEL_FORMAT,
    DD_NO_WINDOW, DD_UNSUPPORTED_FORMAT, DD_NO_SUCH_MODE, DD_MODE_NOT_SET, DD_FULLSCREEN_WHILE_OPEN,
    DD_WINDOWED_WHILE_OPEN, DD_ERROR_COUNT
};

// What differs between the two generations.
struct dd_generation {
    const char* name;
    const char* description;
    int interface;  // the service's interface generation
    const char* texts[DD_ERROR_COUNT];
    const char* ambiguous;
};

constexpr dd_generation generation7 = {
    "dx7",
    "DirectX 7 driver / v1.1 / the Velmora Passage team",
    7,
    {
        "[DX7] No error, so far...",
        "[DX7] ddraw.dll missing",
        "[DX7] No 'DirectDrawCreateEx' function in ddraw.dll",
        "[DX7] Could not create a DirectX 7 object",
        "[DX7] Could not set cooperative level",
        "[DX7] Could not create a primary surface",
        "[DX7] Could not retreive pixel format of the primary surface",
        "[DX7] Could not open window",
        "[DX7] Unsupported pixel format",
        "[DX7] Requested display mode not available",
        "[DX7] Could not set display mode",
        "[DX7] Cannot set full screen mode while window is open",
        "[DX7] Cannot set window mode while window is open",
    },
    "[DX7] Ambiguous error...",
};

constexpr dd_generation generation3 = {
    "dx3",
    "DirectX 3 driver (WinNT compatible) / v1.1 / the Velmora Passage team",
    3,
    {
        "[DX3] No error, so far...",
        "[DX3] ddraw.dll missing",
        "[DX3] No 'DirectDrawCreate' function in ddraw.dll",
        "[DX3] Could not create a DirectDraw object",
        "[DX3] Could not set cooperative level",
        "[DX3] Could not create a primary surface",
        "[DX3] Could not retreive pixel format of the primary surface",
        "[DX3] Could not open window",
        "[DX3] Unsupported pixel format",
        "[DX3] Requested display mode not available",
        "[DX3] Could not set display mode",
        "[DX3] Cannot set full screen mode while window is open",
        "[DX3] Cannot set window mode while window is open",
    },
    "[DX3] Ambiguous error...",
};
// The text arrays have room for every code; a list one text short would leave the last code without one.
constexpr bool every_text_set(const dd_generation& g)
{
    for (const char* t : g.texts)
        if (!t) return false;
    return true;
}
static_assert(every_text_set(generation7) && every_text_set(generation3), "every error code has its text");

// Display modes with direct-colour pixels, handed to a mode_callback.
struct mode_forward {
    mode_callback callback;
    int user;
};
int forward_mode(const plat_fs_mode& m, void* context)
{
    if (!(m.format.flags & PLAT_FS_DIRECT_COLOUR)) return 0;
    auto* f = static_cast<mode_forward*>(context);
    mode_info info{m.width, m.height, static_cast<int>(m.format.bits)};
    return f->callback(&info, f->user);
}

// Looks for a direct-colour mode of the wanted bit count, stopping at the first.
struct mode_search {
    uint32_t bits;
    bool found;
};
int find_depth(const plat_fs_mode& m, void* context)
{
    auto* s = static_cast<mode_search*>(context);
    s->found = (m.format.flags & PLAT_FS_DIRECT_COLOUR) && m.format.bits == s->bits;
    return s->found ? 1 : 0;
}

// The driver that has the full-screen service open, or null. There is one screen and one service under
// both generations: while one driver holds it, the other may list its modes through it but neither opens
// nor releases anything of it.
const void* service_holder = nullptr;

void no_chars_to_flush() {}

template <const dd_generation& G>
struct dd {
    static inline int open_flag = 0;
    static inline int full_screen = 0;
    static inline int width = 0, height = 0;
    static inline int error_code = DD_OK;
    static inline surface_converter converter;
    static inline input_state input;  // this driver's keys and pointer

    static void on_event(const plat_event& e) { input_event(input, e); }
    static void pump() { plat_fs_pump(on_event); }

    // Starts the service, finds this generation's interface and makes the display object; 0 with the
    // error code set and nothing held on failure.
    static int make_object()
    {
        if (!plat_fs_start()) {
            error_code = DD_NO_LIBRARY;
            return 0;
        }
        if (!plat_fs_interface(G.interface)) {
            plat_fs_stop();
            error_code = DD_NO_ENTRY_POINT;
            return 0;
        }
        if (!plat_fs_create()) {
            plat_fs_stop();
            error_code = DD_NO_OBJECT;
            return 0;
        }
        return 1;
    }

    // Undoes what open made up to the display object: the window (when made), the object, the library.
    static int fail_from_window(bool window, int code)
    {
        if (window) plat_fs_window_destroy();
        plat_fs_release();
        plat_fs_stop();
        error_code = code;
        return 0;
    }

    static int open(int w, int h, const char* title, unsigned depth_flags)
    {
        if (open_flag) close();
        // The other generation has the screen: it cannot be shared, as another program's exclusive use.
        if (service_holder) {
            error_code = DD_NO_COOPERATION;
            return 0;
        }
        if (!make_object()) return 0;
        if (!plat_fs_window(w, h, title, full_screen)) return fail_from_window(false, DD_NO_WINDOW);
        if (!plat_fs_exclusive(full_screen)) return fail_from_window(true, DD_NO_COOPERATION);
        if (full_screen) {
            unsigned low = depth_flags & 15;
            uint32_t bits = low == DEPTH_8 ? 8 : low == DEPTH_16 ? 16 : low == DEPTH_24 ? 24 : 32;
            mode_search search{bits, false};
            int code = DD_OK;
            if (!plat_fs_enum_modes(w, h, find_depth, &search) || !search.found)
                code = DD_NO_SUCH_MODE;
            else if (!plat_fs_set_mode(w, h, static_cast<int>(bits)))
                code = DD_MODE_NOT_SET;
            if (code != DD_OK) {
                plat_fs_exclusive(0);
                return fail_from_window(true, code);
            }
        }
        int code = DD_OK;
        plat_fs_format format{};
        if (!plat_fs_primary()) {
            code = DD_NO_PRIMARY;
        } else if (!plat_fs_surface_format(&format)) {
            plat_fs_primary_release();
            code = DD_NO_PIXEL_FORMAT;
        } else if (!classify_surface_format({format.flags, format.bits, format.red_mask, format.green_mask,
                                             format.blue_mask},
                                            &converter)) {
            plat_fs_primary_release();
            code = DD_UNSUPPORTED_FORMAT;
        }
        if (code != DD_OK) {
            plat_fs_exclusive(0);
            return fail_from_window(true, code);
        }
        input_open(input, w, h, INPUT_LAYOUT_FULLSCREEN);
        width = w;
        height = h;
        open_flag = 1;
        service_holder = &G;
        return 1;
    }

    static int close()
    {
        if (!open_flag) return 0;
        plat_fs_primary_release();
        plat_fs_exclusive(0);
        plat_fs_window_destroy();
        plat_fs_release();
        plat_fs_stop();
        input_close(input);
        open_flag = 0;
        service_holder = nullptr;
        return 1;
    }

    static int blit(int dst_x, int dst_y, const pixmap* src, int src_x, int src_y, int w, int h)
    {
        if (!open_flag) return 0;
        blit_rect r{dst_x, dst_y, src_x, src_y, w, h};
        if (!display_clip(r, src, width, height)) return 1;
        void* base = nullptr;
        int pitch = 0;
        if (!plat_fs_lock(&base, &pitch)) return 0;  // this frame is skipped
        uint8_t* dst = static_cast<uint8_t*>(base) + static_cast<ptrdiff_t>(r.dst_y) * pitch +
                       static_cast<ptrdiff_t>(r.dst_x) * surface_bytes_per_pixel(converter.code);
        surface_convert_rows(converter, src->pixels + src->rows[r.src_y] + r.src_x, src->width, dst, pitch, r.width,
                             r.height);
        return plat_fs_unlock();
    }

    static int control(int code, void* arg)
    {
        switch (code) {
        case DISPLAY_FULLSCREEN:
        case DISPLAY_WINDOWED:
            if (open_flag) {
                error_code = code == DISPLAY_FULLSCREEN ? DD_FULLSCREEN_WHILE_OPEN : DD_WINDOWED_WHILE_OPEN;
                return 0;
            }
            full_screen = code == DISPLAY_FULLSCREEN;
            return 1;
        case DISPLAY_WAIT:
            if (open_flag && full_screen) plat_fs_wait_vblank();
            return 1;
        case DISPLAY_INPUT_CAPS:
            if (!open_flag) return 0;
            return plat_fs_mouse_present() ? 0x42 : 0x02;  // keyboard, and a mouse when the system has one
        case DISPLAY_HANDLE:
            if (!open_flag) return 0;
            *static_cast<int*>(arg) = plat_fs_window_handle();
            return 1;
        default: return 0;
        }
    }

    static int enum_modes(mode_callback callback, int user)
    {
        if (!full_screen) {
            mode_info unknown{-1, -1, -1};
            callback(&unknown, user);
            return 1;
        }
        mode_forward forward{callback, user};
        if (service_holder) return plat_fs_enum_modes(0, 0, forward_mode, &forward);  // this or the other driver's
        if (!make_object()) return 0;
        int ok = plat_fs_enum_modes(0, 0, forward_mode, &forward);
        plat_fs_release();
        plat_fs_stop();
        return ok;
    }

    static const char* error_text() { return take_error_text(G.texts, DD_ERROR_COUNT, error_code, G.ambiguous); }

    static int key_down(int index)
    {
        if (open_flag) pump();
        return open_flag ? input_key_down(input, index) : 0;
    }

    static int key_pressed(int vk) { return open_flag ? input_key_pressed(input, vk) : 0; }

    // Pointer queries see the waiting events first and read 0 while closed.
    template <int (*query)(const input_state&)>
    static int pointer()
    {
        if (!open_flag) return 0;
        pump();
        return query(input);
    }

    static int nothing()
    {
        if (open_flag) pump();
        return 0;
    }
    static int stick(int)
    {
        if (open_flag) pump();
        return 0;
    }

    static constexpr display_driver record()
    {
        return {
            .name = G.name,
            .description = G.description,
            .open = open,
            .close = close,
            .blit = blit,
            .control = control,
            .enum_modes = enum_modes,
            .error_text = error_text,
            .key_down = key_down,
            .read_char = nothing,
            .flush_chars = no_chars_to_flush,  // there is no queue of typed characters
            .mouse_x = pointer<input_mouse_x>,
            .mouse_y = pointer<input_mouse_y>,
            .mouse_x2 = pointer<input_mouse_x2>,
            .mouse_y2 = pointer<input_mouse_y2>,
            .mouse_buttons = pointer<input_mouse_buttons>,
            .stick_x = stick,
            .stick_y = stick,
            .stick_button = stick,
            .key_pressed = key_pressed,
        };
    }
};

} // namespace

const display_driver dx7_driver = dd<generation7>::record();
const display_driver dx3_driver = dd<generation3>::record();
