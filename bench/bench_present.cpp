// The path of a finished 320x240 frame to the screen: one blit through the window driver and through the
// full-screen driver, on SDL's dummy video driver (or the one named in SDL_VIDEODRIVER), with the wait for
// the display's refresh off. x_frame_copy is the time of one present over the time of one full-frame copy
// (BM_FrameCopy) measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "display/display.h"
#include "image/pixmap.h"
#include "platform/platform.h"

namespace {

constexpr int width = 320, height = 240;

pixmap* noise_frame()
{
    pixmap* p = pixmap_create(width, height, PIXMAP_CLEAR);
    uint32_t s = 1;
    for (int i = 0; p && i < width * height; ++i) p->pixels[i] = (s = s * 214013u + 2531011u) >> 8;
    return p;
}

// Seconds of one full-frame copy, the floor every present is compared with.
double frame_copy_seconds()
{
    pixmap* a = noise_frame();
    pixmap* b = noise_frame();
    constexpr int rounds = 2000;
    uint64_t t0 = plat_real_counter();
    for (int i = 0; i < rounds; ++i) {
        mem_copy32(b->pixels, a->pixels, width * height);
        benchmark::DoNotOptimize(b->pixels);
        benchmark::ClobberMemory();
    }
    uint64_t t1 = plat_real_counter();
    pixmap_release(a);
    pixmap_release(b);
    return static_cast<double>(t1 - t0) / static_cast<double>(plat_real_counter_frequency()) / rounds;
}

// An invisible display for the benchmarks, presenting as fast as it can.
void invisible_display()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_VSYNC", "0", 1);
    plat_present_pacing(0);
}

void present_loop(benchmark::State& state, pixmap* frame)
{
    const double copy = frame_copy_seconds();
    uint64_t t0 = plat_real_counter();
    for (auto _ : state) display_blit(0, 0, frame, 0, 0, width, height);
    uint64_t t1 = plat_real_counter();
    double seconds = static_cast<double>(t1 - t0) / static_cast<double>(plat_real_counter_frequency());
    double per_present = seconds / static_cast<double>(state.iterations());
    state.counters["x_frame_copy"] = per_present / copy;
}

// The window driver at a window scale of 1, 2 or 3.
void BM_PresentWindow(benchmark::State& state)
{
    invisible_display();
    plat_window_scale(static_cast<int>(state.range(0)));
    pixmap* frame = noise_frame();
    if (!display_select("win32gdi") || !display_open(width, height, "bench", DEPTH_32)) {
        state.SkipWithError("the window driver did not open");
        pixmap_release(frame);
        return;
    }
    present_loop(state, frame);
    display_close();
    pixmap_release(frame);
}
BENCHMARK(BM_PresentWindow)->Arg(1)->Arg(2)->Arg(3)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The full-screen driver at 32 and 16 bits: the surface scaled up to the whole screen.
void BM_PresentFullScreen(benchmark::State& state)
{
    invisible_display();
    const int bits = static_cast<int>(state.range(0));
    plat_fs_offer_depth(bits);
    pixmap* frame = noise_frame();
    if (!display_select("dx7") || !display_control(DISPLAY_FULLSCREEN, nullptr) ||
        !display_open(width, height, "bench", bits == 16 ? DEPTH_16 : DEPTH_32)) {
        state.SkipWithError("the full-screen driver did not open");
        pixmap_release(frame);
        return;
    }
    present_loop(state, frame);
    display_close();
    display_control(DISPLAY_WINDOWED, nullptr);
    plat_fs_offer_depth(0);
    pixmap_release(frame);
}
BENCHMARK(BM_PresentFullScreen)->Arg(32)->Arg(16)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
