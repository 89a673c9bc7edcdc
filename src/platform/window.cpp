#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fail.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/present.h"

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;  // the picture, at its own size: the renderer scales it to the window
int texture_w = 0, texture_h = 0;
int scale_request = 0;
int scale = 1;

present_pacer pacer;  // one present per refresh where presents do not wait for it

bool video_up()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!up) std::fprintf(stderr, "video: %s\n", SDL_GetError());
    // Without a display SDL falls back to a window nobody sees; only take that when asked for by name.
    const char* driver = up ? SDL_GetCurrentVideoDriver() : nullptr;
    if (up && !std::getenv("SDL_VIDEODRIVER") && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        up = false;
    }
    static bool told = false;
    if (!up && !told && (told = true))
        std::fprintf(stderr, "There is no display here. Offline the show still renders: "
                             "velmora --shot 10,60 --out shots, or velmora --record show.mp4\n");
    return up;
}

int fitting_scale(int width, int height)
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 2;
    int k = 1;
    while ((k + 1) * width * 3 <= mode.w * 2 && (k + 1) * height * 3 <= mode.h * 2) ++k;
    return k;
}

// The window's events: pointer positions in the bitmap's pixels (each shown scale x scale), the close box
// as PLAT_CLOSE.
void unscale(int window_x, int window_y, int* x, int* y)
{
    *x = window_x / scale;
    *y = window_y / scale;
}
bool is_close_box(const SDL_WindowEvent& e) { return e.event == SDL_WINDOWEVENT_CLOSE; }
constexpr event_view window_view = {.place = unscale, .window_event = is_close_box};

} // namespace

void plat_window_scale(int factor) { scale_request = factor; }

int plat_window_open(int width, int height, const char* title)
{
    if (plat_failing(PLAT_FAIL_WINDOW) || !video_up()) return 0;
    scale = scale_request > 0 ? scale_request : fitting_scale(width, height);
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale, height * scale,
                              SDL_WINDOW_SHOWN);
    if (!window) {
        std::fprintf(stderr, "window: %s\n", SDL_GetError());
        return 0;
    }
    SDL_ShowCursor(SDL_DISABLE);
    return 1;
}

int plat_window_context()
{
    if (plat_failing(PLAT_FAIL_CONTEXT) || !window) return 0;
    bool vsync = false;
    renderer = present_renderer(window, &vsync);
    if (!renderer) {
        std::fprintf(stderr, "renderer: %s\n", SDL_GetError());
        return 0;
    }
    pacer.start(present_refresh_hz(window), vsync);
    return 1;
}

int plat_window_bitmap(int width, int height)
{
    if (plat_failing(PLAT_FAIL_BITMAP) || !renderer) return 0;
    // XRGB8888 lies in memory as blue, green, red, x: the byte order of the bitmap, and the usual format
    // of a window's memory, so that the software renderer scales it without converting.
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) {
        std::fprintf(stderr, "bitmap: %s\n", SDL_GetError());
        return 0;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);  // sharp pixels at any window size
    texture_w = width;
    texture_h = height;
    return 1;
}

int plat_window_present(const uint32_t* bits, int width, int height)
{
    if (!texture) return 0;
    // The bitmap is stored bottom row first, the texture top row first: its rows go in turned over,
    // straight into the texture's memory.
    void* pixels = nullptr;
    int pitch = 0;
    if (width == texture_w && height == texture_h && SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        uint8_t* row = static_cast<uint8_t*>(pixels);
        for (int y = height - 1; y >= 0; --y, row += pitch)
            std::memcpy(row, bits + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
        SDL_UnlockTexture(texture);
    }
    // The texture covers the whole window, so nothing needs clearing first. The scaling is done now,
    // before the wait for the refresh, so that the present itself is quick.
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderFlush(renderer);
    pacer.wait();
    SDL_RenderPresent(renderer);
    pacer.presented();
    return 1;
}

void plat_window_close()
{
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    texture_w = texture_h = 0;
}

void plat_window_pump(plat_event_handler handler)
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) pump_events(handler, window_view);
}

int plat_caps_lock() { return (SDL_GetModState() & KMOD_CAPS) != 0; }

double plat_display_refresh_hz() { return SDL_WasInit(SDL_INIT_VIDEO) ? present_refresh_hz(window) : 60; }
