// The full-screen display service: a desktop-sized window (or a plain window) showing a primary surface
// held in a streaming texture, drawn scaled with its aspect kept onto black.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/fail.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/present.h"
#include "platform/system.h"

namespace {

// The display modes the service can offer, all 320x240.
struct offered_mode {
    int bits;
    Uint32 sdl_format;
};
constexpr offered_mode all_modes[] = {
    {16, SDL_PIXELFORMAT_RGB565},  // red 0xF800, green 0x07E0, blue 0x001F
    {24, SDL_PIXELFORMAT_RGB24},
    {32, SDL_PIXELFORMAT_RGB888},  // red 0x00FF0000, green 0x0000FF00, blue 0x000000FF
};
constexpr int mode_w = 320, mode_h = 240;

// In a browser the page takes the full screen itself, as it must, inside the user's click: the window is the
// page's canvas at the surface's own size, which the page scales to the screen.
#ifdef __EMSCRIPTEN__
constexpr bool page_takes_full_screen = true;
#else
constexpr bool page_takes_full_screen = false;
#endif
int offered_depth = 0;

bool started = false;
bool have_interface = false;
bool have_object = false;
SDL_DisplayMode desktop{};
SDL_Window* window = nullptr;
bool full_screen_window = false;
int client_w = 0, client_h = 0;
bool exclusive_held = false;
int mode_bits = 0;  // the display mode set; 0: the desktop's
SDL_Renderer* renderer = nullptr;
// The picture shown: 32-bit XRGB at the surface's size, scaled by the renderer. A 32-bit surface is the
// texture's own memory; a surface of another depth lives in `other_depth` and is turned into the
// texture's format when it is unlocked.
SDL_Texture* texture = nullptr;
Uint32 surface_format = 0;
std::vector<uint8_t> other_depth;
int surface_w = 0, surface_h = 0;
bool locked = false;
SDL_Rect shown{};  // where the surface appears in the window
SDL_Rect bars[4];  // the rest of the window, black
int bar_count = 0;

present_pacer pacer;  // one present per refresh where presents do not wait for it
bool waited = false;  // the wait for the vertical blank came before this frame's present

bool offered(int bits)
{
    return offered_depth == 0 || offered_depth == bits;
}

plat_fs_format format_of(Uint32 sdl_format)
{
    int bpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    plat_fs_format f{};
    if (!SDL_PixelFormatEnumToMasks(sdl_format, &bpp, &r, &g, &b, &a)) return f;
    f.flags = SDL_ISPIXELFORMAT_INDEXED(sdl_format) ? 0 : PLAT_FS_DIRECT_COLOUR;
    f.bits = static_cast<uint32_t>(bpp);
    f.red_mask = r;
    f.green_mask = g;
    f.blue_mask = b;
    return f;
}

// The largest rectangle of the surface's aspect that fits the window, centred: a whole multiple of the
// surface's size when at least one fits, else scaled down.
SDL_Rect fit(int win_w, int win_h, int w, int h)
{
    SDL_Rect r{0, 0, w, h};
    int k = win_w / w < win_h / h ? win_w / w : win_h / h;
    if (k >= 1) {
        r.w = w * k;
        r.h = h * k;
    } else if (static_cast<int64_t>(win_w) * h <= static_cast<int64_t>(win_h) * w) {
        r.w = win_w;
        r.h = static_cast<int>(static_cast<int64_t>(win_w) * h / w);
    } else {
        r.h = win_h;
        r.w = static_cast<int>(static_cast<int64_t>(win_h) * w / h);
    }
    r.x = (win_w - r.w) / 2;
    r.y = (win_h - r.h) / 2;
    return r;
}

// Places the surface in a window of the renderer's output size, with black bars around it.
void place_surface()
{
    int win_w = 0, win_h = 0;
    SDL_GetRendererOutputSize(renderer, &win_w, &win_h);
    shown = fit(win_w, win_h, surface_w, surface_h);
    bar_count = 0;
    auto bar = [](int x, int y, int w, int h) {
        if (w > 0 && h > 0) bars[bar_count++] = SDL_Rect{x, y, w, h};
    };
    bar(0, 0, win_w, shown.y);
    bar(0, shown.y + shown.h, win_w, win_h - shown.y - shown.h);
    bar(0, shown.y, shown.x, shown.h);
    bar(shown.x + shown.w, shown.y, win_w - shown.x - shown.w, shown.h);
}

// A window position as a surface pixel, kept inside the surface.
void to_surface(int x, int y, int* sx, int* sy)
{
    if (shown.w <= 0 || shown.h <= 0) {
        *sx = x;
        *sy = y;
        return;
    }
    int64_t ux = (static_cast<int64_t>(x) - shown.x) * surface_w / shown.w;
    int64_t uy = (static_cast<int64_t>(y) - shown.y) * surface_h / shown.h;
    *sx = static_cast<int>(ux < 0 ? 0 : ux >= surface_w ? surface_w - 1 : ux);
    *sy = static_cast<int>(uy < 0 ? 0 : uy >= surface_h ? surface_h - 1 : uy);
}

// A surface of another depth, row by row into the 32-bit picture.
void to_picture(uint8_t* dst, int dst_pitch)
{
    const int bytes = SDL_BYTESPERPIXEL(surface_format);
    const int src_pitch = surface_w * bytes;
    for (int y = 0; y < surface_h; ++y) {
        const uint8_t* s = other_depth.data() + static_cast<size_t>(y) * src_pitch;
        uint32_t* d = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * dst_pitch);
        if (surface_format == SDL_PIXELFORMAT_RGB565) {
            // Each channel widened to 8 bits with its top bits repeated below, so full intensity stays full.
            const uint16_t* p = reinterpret_cast<const uint16_t*>(s);
            for (int x = 0; x < surface_w; ++x) {
                uint32_t v = p[x], r = v >> 11, g = v >> 5 & 63, b = v & 31;
                d[x] = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
            }
        } else {  // 24 bits: red, green, blue bytes
            for (int x = 0; x < surface_w; ++x)
                d[x] = static_cast<uint32_t>(s[3 * x]) << 16 | static_cast<uint32_t>(s[3 * x + 1]) << 8 | s[3 * x + 2];
        }
    }
}

void present()
{
    // Only the bars are cleared: the picture covers the rest. The scaling is done before the wait for the
    // refresh, so that the present itself is quick.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (bar_count) SDL_RenderFillRects(renderer, bars, bar_count);
    SDL_RenderCopy(renderer, texture, nullptr, &shown);
    SDL_RenderFlush(renderer);
    if (!waited) pacer.wait();
    waited = false;
    SDL_RenderPresent(renderer);
    pacer.presented();
}

// The window manager may still resize the window after it opened: keep the picture fitted. No window
// event is reported as PLAT_CLOSE: the close box reaches the drivers through the quit request.
bool refit(const SDL_WindowEvent& e)
{
    if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED && renderer) place_surface();
    return false;
}
// The full-screen window's events: pointer positions in surface pixels.
constexpr event_view fs_view = {.place = to_surface, .window_event = refit};

} // namespace

void plat_fs_offer_depth(int bits) { offered_depth = bits; }

int plat_fs_start()
{
    if (plat_failing(PLAT_FAIL_FS_START)) return 0;
    if (started) return 1;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "full screen: %s\n", SDL_GetError());
        return 0;
    }
    // SDL falls back to a display nobody sees when there is none; that counts only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if ((invisible && !std::getenv("SDL_VIDEODRIVER")) || SDL_GetNumVideoDisplays() < 1) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    started = true;
    return 1;
}

void plat_fs_stop()
{
    if (!started) return;
    have_interface = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    started = false;
}

int plat_fs_interface(int generation)
{
    if (plat_failing(PLAT_FAIL_FS_INTERFACE) || !started || (generation != 3 && generation != 7)) return 0;
    have_interface = true;
    return 1;
}

int plat_fs_create()
{
    if (plat_failing(PLAT_FAIL_FS_OBJECT) || !have_interface) return 0;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        std::fprintf(stderr, "full screen: %s\n", SDL_GetError());
        return 0;
    }
    have_object = true;
    return 1;
}

void plat_fs_release()
{
    if (mode_bits && window) SDL_SetWindowFullscreen(window, 0);
    mode_bits = 0;
    have_object = false;
}

int plat_fs_enum_modes(int width, int height, int (*callback)(const plat_fs_mode& mode, void* user), void* user)
{
    if (!have_object) return 0;
    for (const offered_mode& m : all_modes) {
        if (!offered(m.bits) || ((width || height) && (width != mode_w || height != mode_h))) continue;
        plat_fs_mode mode{mode_w, mode_h, format_of(m.sdl_format)};
        if (callback(mode, user)) break;
    }
    return 1;
}

int plat_fs_window(int width, int height, const char* title, int full_screen)
{
    if (plat_failing(PLAT_FAIL_FS_WINDOW) || !have_object || window || width <= 0 || height <= 0) return 0;
    full_screen_window = full_screen != 0;
    // Hidden until the primary surface exists: a renderer may have to make the window anew for its kind of
    // drawing (OpenGL), and a full-screen mode is best taken before the window is first seen.
    Uint32 flags = SDL_WINDOW_HIDDEN | (full_screen_window ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_ALWAYS_ON_TOP);
    const bool desktop_sized = full_screen_window && !page_takes_full_screen;
    int w = desktop_sized ? desktop.w : width, h = desktop_sized ? desktop.h : height;
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) {
        std::fprintf(stderr, "full screen window: %s\n", SDL_GetError());
        return 0;
    }
    client_w = width;
    client_h = height;
    SDL_ShowCursor(SDL_DISABLE);
    return 1;
}

void plat_fs_window_destroy()
{
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
}

int plat_fs_exclusive(int exclusive)
{
    if (!exclusive) {
        if (exclusive_held && window) SDL_SetWindowKeyboardGrab(window, SDL_FALSE);
        exclusive_held = false;
        return 1;
    }
    if (plat_failing(PLAT_FAIL_FS_EXCLUSIVE) || !window) return 0;
    SDL_RaiseWindow(window);
    SDL_SetWindowKeyboardGrab(window, SDL_TRUE);
    exclusive_held = true;
    return 1;
}

int plat_fs_set_mode(int width, int height, int bits)
{
    if (plat_failing(PLAT_FAIL_FS_MODE) || !have_object || !window) return 0;
    bool known = false;
    for (const offered_mode& m : all_modes) known = known || (m.bits == bits && offered(bits));
    if (!known || width != mode_w || height != mode_h) return 0;
    if (!page_takes_full_screen && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        std::fprintf(stderr, "full screen mode: %s\n", SDL_GetError());
        return 0;
    }
    mode_bits = bits;
    return 1;
}

int plat_fs_primary()
{
    if (plat_failing(PLAT_FAIL_FS_PRIMARY) || !window || renderer) return 0;
    surface_format = offered_depth == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;  // the desktop's
    surface_w = client_w;
    surface_h = client_h;
    if (full_screen_window && mode_bits) {
        for (const offered_mode& m : all_modes)
            if (m.bits == mode_bits) surface_format = m.sdl_format;
        surface_w = mode_w;
        surface_h = mode_h;
    }
    bool vsync = false;
    renderer = present_renderer(window, &vsync);
    if (renderer)
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, surface_w, surface_h);
    if (!texture) {
        std::fprintf(stderr, "primary surface: %s\n", SDL_GetError());
        if (renderer) SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        return 0;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);  // sharp pixels
    SDL_ShowWindow(window);
    if (exclusive_held) SDL_RaiseWindow(window);
    place_surface();

    // The surface starts black.
    if (surface_format != SDL_PIXELFORMAT_RGB888)
        other_depth.assign(static_cast<size_t>(surface_w) * surface_h * SDL_BYTESPERPIXEL(surface_format), 0);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        std::memset(pixels, 0, static_cast<size_t>(pitch) * surface_h);
        SDL_UnlockTexture(texture);
    }
    waited = false;
    pacer.start(desktop.refresh_rate > 0 ? desktop.refresh_rate : 60, vsync);
    return 1;
}

void plat_fs_primary_release()
{
    if (locked && texture && other_depth.empty()) SDL_UnlockTexture(texture);
    locked = false;
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    texture = nullptr;
    renderer = nullptr;
    other_depth.clear();
    other_depth.shrink_to_fit();
    shown = {};
    bar_count = 0;
}

int plat_fs_surface_format(plat_fs_format* out)
{
    if (plat_failing(PLAT_FAIL_FS_FORMAT) || !texture) return 0;
    *out = format_of(surface_format);
    return 1;
}

int plat_fs_lock(void** pixels, int* pitch)
{
    if (plat_failing(PLAT_FAIL_FS_LOCK) || !texture || locked) return 0;
    if (!other_depth.empty()) {
        *pixels = other_depth.data();
        *pitch = surface_w * SDL_BYTESPERPIXEL(surface_format);
    } else if (SDL_LockTexture(texture, nullptr, pixels, pitch) != 0) {
        return 0;
    }
    locked = true;
    return 1;
}

int plat_fs_unlock()
{
    if (!locked) return 0;
    locked = false;
    if (!other_depth.empty()) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return 1;  // shown next time
        to_picture(static_cast<uint8_t*>(pixels), pitch);
    }
    SDL_UnlockTexture(texture);
    present();
    return 1;
}

void plat_fs_wait_vblank()
{
    if (!renderer) return;
    pacer.wait();
    waited = true;
}

void plat_fs_pump(plat_event_handler handler)
{
    if (started) pump_events(handler, fs_view);
}

int plat_fs_window_handle() { return window ? static_cast<int>(SDL_GetWindowID(window)) : 0; }

int plat_fs_mouse_present()
{
    if (plat_failing(PLAT_FAIL_FS_MOUSE)) return 0;
    return system_mouse_present();
}

unsigned plat_fs_holds()
{
    return (started ? PLAT_FS_HOLDS_SERVICE : 0) | (have_object ? PLAT_FS_HOLDS_OBJECT : 0) |
           (window ? PLAT_FS_HOLDS_WINDOW : 0) | (exclusive_held ? PLAT_FS_HOLDS_EXCLUSIVE : 0) |
           (mode_bits ? PLAT_FS_HOLDS_MODE : 0) | (texture ? PLAT_FS_HOLDS_PRIMARY : 0);
}

int plat_fs_geometry(int* window_w, int* window_h, int* x, int* y, int* w, int* h)
{
    if (!window) return 0;
    SDL_GetWindowSize(window, window_w, window_h);
    *x = shown.x;
    *y = shown.y;
    *w = shown.w;
    *h = shown.h;
    return 1;
}
