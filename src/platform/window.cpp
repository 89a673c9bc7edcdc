#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fail.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int scale_request = 0;
int scale = 1;

// Presentation pacing for systems that give no vsync: the time of the last present and the frame period.
bool pace = false;
uint64_t last_present = 0;
double period_ticks = 0;
int early_presents = 0;
int presents = 0;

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
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "renderer: %s\n", SDL_GetError());
        return 0;
    }
    SDL_RendererInfo info;
    pace = SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_PRESENTVSYNC);
    SDL_DisplayMode mode;
    int hz = SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    period_ticks = static_cast<double>(SDL_GetPerformanceFrequency()) / hz;
    last_present = 0;
    presents = early_presents = 0;
    return 1;
}

int plat_window_bitmap(int width, int height)
{
    if (plat_failing(PLAT_FAIL_BITMAP) || !renderer) return 0;
    // ARGB8888 lies in memory as blue, green, red, x: the byte order of the bitmap.
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) {
        std::fprintf(stderr, "bitmap: %s\n", SDL_GetError());
        return 0;
    }
    return 1;
}

int plat_window_present(const uint32_t* bits, int width, int height)
{
    if (!texture) return 0;
    SDL_UpdateTexture(texture, nullptr, bits, width * 4);
    SDL_RenderClear(renderer);
    // The bitmap is stored bottom row first: show it flipped.
    SDL_RenderCopyEx(renderer, texture, nullptr, nullptr, 0.0, nullptr, SDL_FLIP_VERTICAL);
    SDL_RenderPresent(renderer);
    (void)height;

    // A vsynced present takes about one refresh period. Where presents keep coming back early the system
    // gives no vsync: from then on wait out the rest of each period here.
    uint64_t now = SDL_GetPerformanceCounter();
    if (last_present != 0) {
        double gap = static_cast<double>(now - last_present);
        if (!pace && presents < 120) {
            ++presents;
            if (gap < period_ticks * 0.5 && ++early_presents >= 30) pace = true;
        }
        if (pace && gap < period_ticks) {
            double wait_ms = (period_ticks - gap) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
            if (wait_ms >= 1.0) SDL_Delay(static_cast<Uint32>(wait_ms));
            while (static_cast<double>(SDL_GetPerformanceCounter() - last_present) < period_ticks) {
            }
            now = SDL_GetPerformanceCounter();
        }
    }
    last_present = now;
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
}

void plat_window_pump(plat_event_handler handler)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        plat_event pe{};
        if (key_or_button_event(e, &pe)) {
            handler(pe);
            continue;
        }
        switch (e.type) {
        case SDL_MOUSEMOTION:
            pe.kind = PLAT_MOUSE_MOVE;
            pe.x = e.motion.x / scale;
            pe.y = e.motion.y / scale;
            break;
        case SDL_QUIT:
            pe.kind = PLAT_CLOSE;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event != SDL_WINDOWEVENT_CLOSE) continue;
            pe.kind = PLAT_CLOSE;
            break;
        default:
            continue;
        }
        handler(pe);
    }
}

int plat_caps_lock() { return (SDL_GetModState() & KMOD_CAPS) != 0; }

double plat_display_refresh_hz()
{
    SDL_DisplayMode mode;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.refresh_rate <= 0) return 60;
    return mode.refresh_rate;
}
