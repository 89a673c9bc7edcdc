// One frame of each part at representative moments; compare with BM_FrameCopy (one full-frame copy).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <map>

#include "io/io.h"
#include "math/vecmath.h"
#include "parts/part.h"
#include "platform/platform.h"
#include "common/showtime.h"

namespace {

// The archive mounted and the parts made, once; false when the data cannot be found.
bool parts_ready()
{
    static int state = -1;
    if (state >= 0) return state == 1;
    plat_enter_program_dir();
    if (access("data.wef", R_OK) != 0 && chdir("..") != 0) return (state = 0);
    iodm_current();
    iodm_add(&zip_driver);
    if (!zip_driver.init("data.wef")) return (state = 0);
    iodm_select("zipdrv");
    zip_driver.control(nullptr, ZIP_SET_PASSWORD, const_cast<char*>(ARCHIVE_PASSWORD));
    beat_ms = 384;
    spare_frame = pixmap_create(SCREEN_W, SCREEN_H, PIXMAP_CLEAR);
    state = morph_init() && build_sin_table() && particle_init() && dist_init() && raytracer_init() && landscape_init() &&
                    credits_init() && scroller_init()
                ? 1
                : 0;
    return state == 1;
}

// Plays a part's frames at 60 per second from clock origin until `beats` have passed, going on from where
// the part's previous benchmark stopped: a part's state only moves forward.
void play_until(void (*frame_fn)(pixmap*), pixmap* frame, int32_t origin, double beats)
{
    static std::map<void (*)(pixmap*), double> played;
    double& t = played[frame_fn];
    for (; t < beats * 384; t += 1000.0 / 60) {
        clock_ms = origin + static_cast<int32_t>(t);
        frame_fn(frame);
    }
}

void run_part(benchmark::State& state, void (*frame_fn)(pixmap*), int32_t origin, double from_beat)
{
    if (!parts_ready()) {
        state.SkipWithError("no data");
        return;
    }
    pixmap* frame = pixmap_create(SCREEN_W, SCREEN_H, PIXMAP_CLEAR);
    play_until(frame_fn, frame, origin, from_beat);
    int32_t now = origin + static_cast<int32_t>(from_beat * 384);
    for (auto _ : state) {
        clock_ms = now;  // the clock stands still: the same moment measured again and again
        frame_fn(frame);
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * SCREEN_W * SCREEN_H);
}

// Particles in flight (beat 50) and assembled (beat 100); the part's latches run from its first frame.
void BM_ParticleFrame(benchmark::State& state) { run_part(state, particle_frame, 1000000, 50); }
BENCHMARK(BM_ParticleFrame);

// Distortion (beat 30) and, continuing the same part, the flight (beat 95).
void BM_DistFrameDistortion(benchmark::State& state) { run_part(state, dist_frame, 2000000, 30); }
BENCHMARK(BM_DistFrameDistortion);
void BM_DistFrameFlight(benchmark::State& state) { run_part(state, dist_frame, 2000000, 95); }
BENCHMARK(BM_DistFrameFlight);

// The raytracer in the middle of its flight (beat 32): 3200 rays with shadows and one reflection, the
// enlargement, the bands and the caption.
void BM_RaytracerFrame(benchmark::State& state) { run_part(state, raytracer_frame, 3000000, 32); }
BENCHMARK(BM_RaytracerFrame);

// The morph part with everything on screen (beat 20: body, twister, key rotozoom, text), then, continuing,
// the fall under the wipe (beat 35) and the finale (beat 45).
void BM_MorphFrame(benchmark::State& state) { run_part(state, morph_frame, 4000000, 20); }
BENCHMARK(BM_MorphFrame);
void BM_MorphFrameWipe(benchmark::State& state) { run_part(state, morph_frame, 4000000, 35); }
BENCHMARK(BM_MorphFrameWipe);
void BM_MorphFrameFinale(benchmark::State& state) { run_part(state, morph_frame, 4000000, 45); }
BENCHMARK(BM_MorphFrameFinale);

// The landscape's drum fully uncovered (beat 40), the credits with both cross-fades, the blurs and the
// border (beat 33), and the scroller (the same work every frame; beat 10).
void BM_LandscapeFrame(benchmark::State& state) { run_part(state, landscape_frame, 5000000, 40); }
BENCHMARK(BM_LandscapeFrame);
void BM_CreditsFrame(benchmark::State& state) { run_part(state, credits_frame, 6000000, 33); }
BENCHMARK(BM_CreditsFrame);
void BM_ScrollerFrame(benchmark::State& state) { run_part(state, scroller_frame, 7000000, 10); }
BENCHMARK(BM_ScrollerFrame);

}  // namespace
