// The main loop in a browser: the page owns the event loop, so the show's steps run on its animation
// frames. Offline work (shots) runs many steps per animation frame, as much as fits in a slice of time,
// so that a frame minutes into the show is reached in seconds.
#include <SDL.h>
#include <emscripten.h>

#include <cstdio>

#include "platform/platform.h"

namespace {

bool (*step_fn)() = nullptr;
void (*finish_fn)() = nullptr;

// Milliseconds of steps per animation frame when the clock is virtual.
constexpr double OFFLINE_SLICE_MS = 25;

// The page's own statistics of a live show: how much of the time between animation frames the steps took.
double busy_ms = 0, first_frame_ms = 0;
long frames = 0;

void end_loop()
{
    emscripten_cancel_main_loop();
    if (finish_fn) finish_fn();
    if (frames > 1 && plat_clock_fps() == 0) {
        const double span = emscripten_get_now() - first_frame_ms;
        std::fprintf(stderr, "page: busy %.0f%% of the time over %ld animation frames (%.2f ms a frame)\n",
                     100.0 * busy_ms / span, frames, busy_ms / static_cast<double>(frames));
    }
    // The page learns that the show is over (to offer another run, or show a shot).
    EM_ASM({ if (Module.onShowEnd) Module.onShowEnd(); });
}

void animation_frame()
{
    if (plat_clock_fps() > 0) {
        const double until = emscripten_get_now() + OFFLINE_SLICE_MS;
        do {
            if (!step_fn()) return end_loop();
        } while (emscripten_get_now() < until);
        return;
    }
    const double start = emscripten_get_now();
    if (frames++ == 0) first_frame_ms = start;
    const bool more = step_fn();
    busy_ms += emscripten_get_now() - start;
    if (!more) end_loop();
}

} // namespace

// The page's Escape for the show: a browser keeps the Escape key that leaves its full screen to itself.
extern "C" EMSCRIPTEN_KEEPALIVE void web_escape()
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
}

void plat_main_loop(bool (*step)(), void (*finish)())
{
    step_fn = step;
    finish_fn = finish;
    // The browser paces the frames itself; a sleep here would only stall the page.
    plat_present_pacing(0);
    emscripten_set_main_loop(animation_frame, 0, 0);
}
