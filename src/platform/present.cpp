#include "platform/present.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace {

bool pacing_on = true;
plat_pacing_totals totals{};  // over every pacer: the window's and full screen's

// True when the renderer draws through OpenGL that the processor rasterises (Mesa's llvmpipe, softpipe
// and swrast, or a driver that says it is a software rasteriser).
bool software_opengl(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using get_string_fn = const unsigned char* (*)(unsigned int);
    auto get_string = reinterpret_cast<get_string_fn>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string || !SDL_GL_GetCurrentContext()) return false;
    constexpr unsigned int gl_renderer = 0x1F01;
    const unsigned char* name = get_string(gl_renderer);
    if (!name) return false;
    std::string lower;
    for (const unsigned char* c = name; *c; ++c) lower += static_cast<char>(std::tolower(*c));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(soft) != std::string::npos) return true;
    return false;
}

} // namespace

void plat_present_pacing(int on) { pacing_on = on != 0; }

plat_pacing_totals plat_present_pacing_totals() { return totals; }

SDL_Renderer* present_renderer(SDL_Window* window, bool* vsync)
{
    *vsync = false;
    const char* chosen = std::getenv("SDL_RENDER_DRIVER");
    if (!chosen || !*chosen) {
        SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (r && !software_opengl(r)) {
            SDL_RendererInfo info;
            *vsync = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
            return r;
        }
        if (r) SDL_DestroyRenderer(r);
        // The window's own memory, shown by the display server as it is: no texture in between, which
        // again would be drawn by software OpenGL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else if (std::strcmp(chosen, "software") != 0) {
        SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (r) {
            SDL_RendererInfo info;
            *vsync = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
            return r;
        }
    }
    // SDL's software renderer, without its own simulated vertical sync (whole-millisecond sleeps): the
    // present pacer keeps the refresh instead.
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

void present_pacer::start(double hz, bool vsync)
{
    period_ = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / (hz > 0 ? hz : 60)));
    next_ = last_ = {};
    pacing_ = !vsync;
    presents_ = early_ = 0;
}

void present_pacer::wait()
{
    if (!pacing_ || !pacing_on || next_ == clock::time_point{}) return;
    const clock::time_point before = clock::now();
    if (before >= next_) return;
    std::this_thread::sleep_until(next_);
    const clock::time_point after = clock::now();
    using ms = std::chrono::duration<double, std::milli>;
    totals.slept_ms += ms(after - before).count();
    totals.woke_late_ms += ms(after - next_).count();
}

void present_pacer::presented()
{
    clock::time_point now = clock::now();
    if (!pacing_ && presents_ < 120 && last_ != clock::time_point{}) {
        ++presents_;
        if (now - last_ < period_ / 2 && ++early_ >= 30) pacing_ = true;
    }
    last_ = now;
    if (!pacing_) return;
    if (next_ == clock::time_point{} || now - next_ >= period_)
        next_ = now + period_;
    else
        next_ += period_;
}

double present_refresh_hz(SDL_Window* window)
{
    SDL_DisplayMode mode;
    int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (display < 0) display = 0;
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
}
