/*
 * Keeps a registry of up to 32 display drivers and forwards the display calls to the one chosen by
 * name. display_select must run before open, blit and the rest; its first call appends the
 * built-in drivers after any added earlier. Registry failures go into error_code, read by
 * display_error, while display_error_text asks the current driver. display_clip trims a blit
 * rectangle to both the source pixmap and the display.
 */
#include "display/display.h"

#include <cstring>

#include "display/drivers.h"
#include "platform/platform.h"

namespace {

constexpr int max_drivers = 32;
const display_driver* registry[max_drivers];
int registered = 0;
const display_driver* current = nullptr;
bool builtins_added = false;
int error_code = 0;

} // namespace

int display_add(const display_driver* driver)
{
    if (registered == max_drivers) {
        error_code = DISPLAY_REGISTRY_FULL;
        return 0;
    }
    registry[registered++] = driver;
    return 1;
}

int display_select(const char* name)
{
    if (!builtins_added) {
        // Drivers added before the first select stand ahead of the built-ins, and the first name
        // match wins.
        for (const display_driver* d : builtin_display_drivers) display_add(d);
        builtins_added = true;
    }
    for (int i = 0; i < registered; ++i) {
        if (std::strcmp(registry[i]->name, name) == 0) {
            current = registry[i];
            return 1;
        }
    }
    // The previous selection stays in force.
    error_code = DISPLAY_NO_SUCH_DRIVER;
    return 0;
}

int display_open(int width, int height, const char* title, unsigned depth_flags)
{
    if (!current) {
        error_code = DISPLAY_NONE_SELECTED;
        return 0;
    }
    return current->open(width, height, title, depth_flags);
}

int display_close()
{
    if (!current) {
        error_code = DISPLAY_NONE_SELECTED;
        return 0;
    }
    return current->close();
}

int display_blit(int dst_x, int dst_y, const pixmap* source, int src_x, int src_y, int width, int height)
{
    if (!current) {
        error_code = DISPLAY_NONE_SELECTED;
        return 0;
    }
    // Whatever the driver's blit returns, a selected driver gives 1.
    current->blit(dst_x, dst_y, source, src_x, src_y, width, height);
    return 1;
}

int display_control(int code, void* arg) { return current && current->control ? current->control(code, arg) : 0; }

int display_key(int index)
{
    // A request from the system to end the program (a signal) is the Escape key of whatever shows the show.
    if (index == KEY_ESCAPE && plat_quit_requested()) return 1;
    return current && current->key_down ? current->key_down(index) : 0;
}

int display_key_pressed(int vk) { return current && current->key_pressed ? current->key_pressed(vk) : 0; }

const char* display_error_text() { return current && current->error_text ? current->error_text() : ""; }

int display_enum_modes(mode_callback callback, int user)
{
    if (!current) {
        error_code = DISPLAY_NONE_SELECTED;
        return 0;
    }
    return current->enum_modes ? current->enum_modes(callback, user) : 0;
}

int display_error() { return error_code; }

const display_driver* display_current() { return current; }

bool display_clip(blit_rect& r, const pixmap* source, int disp_w, int disp_h)
{
    // Work in 64 bits: callers may pass any rectangle, and sums of extreme ints must not overflow.
    int64_t dx = r.dst_x, dy = r.dst_y, sx = r.src_x, sy = r.src_y, w = r.width, h = r.height;
    // A negative source offset moves the destination by the same amount, so the pixels kept stay
    // aligned.
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    if (sx + w > source->width) w = source->width - sx;
    if (sy + h > source->height) h = source->height - sy;
    // Example: with a 320x240 source and display, dst (-10, 5), src (0, 0), 100x50 becomes dst (0,
    // 5), src (10, 0), 90x50.
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    if (dx + w > disp_w) w = disp_w - dx;
    if (dy + h > disp_h) h = disp_h - dy;
    // On an empty result r is left untouched.
    if (w <= 0 || h <= 0) return false;
    // After clipping each value lies within the source or display sizes, so it fits an int.
    r = {static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(sx), static_cast<int>(sy),
         static_cast<int>(w), static_cast<int>(h)};
    return true;
}
