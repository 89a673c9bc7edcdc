// Raster helpers over a full 320x240 frame, each against the floor of one full-frame copy.
#include <benchmark/benchmark.h>

#include <climits>
#include <vector>

#include "image/pixmap.h"
#include "math/triangle.h"
#include "math/vecmath.h"

namespace {

constexpr int pixels = 320 * 240;

// Seed 1, multiplier 214013, increment 2531011. Each pixel is the state shifted right by 8, so its
// top byte is zero and every call yields the same frame.
std::vector<uint32_t> noise_frame()
{
    std::vector<uint32_t> f(pixels);
    uint32_t s = 1;
    for (uint32_t& p : f) p = (s = s * 214013u + 2531011u) >> 8;
    return f;
}

// The floor the other raster benchmarks are read against: a plain copy of 76800 words.
void BM_FrameCopy(benchmark::State& state)
{
    std::vector<uint32_t> src = noise_frame(), dst(pixels);
    for (auto _ : state) {
        mem_copy32(dst.data(), src.data(), pixels);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_FrameCopy);

void BM_Crossfade(benchmark::State& state)
{
    std::vector<uint32_t> a = noise_frame(), b = noise_frame(), dst(pixels);
    for (auto _ : state) {
        // A fixed weight of 0.3, so every iteration does identical work.
        crossfade_pixels(dst.data(), a.data(), b.data(), 0.3f, pixels);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_Crossfade);

void BM_BlurRows(benchmark::State& state)
{
    std::vector<uint32_t> src = noise_frame(), dst(pixels);
    // The argument is passed straight to blur_rows as n. Runs at 2 and 16 show how the cost
    // changes with it.
    int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        blur_rows(dst.data(), src.data(), n, 320, 240);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_BlurRows)->Arg(2)->Arg(16);

// Two triangles covering the whole frame, depth-tested against a cleared buffer each time.
void BM_DrawTriangleFullFrame(benchmark::State& state)
{
    std::vector<uint32_t> frame(pixels), texture = noise_frame();
    // Shrinks the 76800-pixel noise frame to 256×256 = 65536 texels, keeping its first 65536
    // values.
    texture.resize(256 * 256);
    std::vector<int32_t> z(pixels);
    // Positions and texture coordinates are shifted into 16.16 fixed point. Every vertex has the
    // same depth, 100 << 16.
    auto v = [](int x, int y, int u, int w) { return tri_vertex{x << 16, y << 16, 100 << 16, 0, u << 16, w << 16, 0, 0}; };
    tri_vertex a[3] = {v(0, 0, 0, 0), v(320, 0, 255, 0), v(0, 240, 0, 255)};
    // Triangles a and b share the diagonal from (320,0) to (0,240), and together they cover the
    // whole frame.
    tri_vertex b[3] = {v(320, 0, 255, 0), v(320, 240, 255, 255), v(0, 240, 0, 255)};
    for (auto _ : state) {
        // Resets depth each iteration, so every draw meets the same buffer rather than the depths
        // left by the previous pass.
        mem_set32(z.data(), INT_MAX, pixels);
        draw_triangle(a, frame.data(), z.data(), texture.data());
        draw_triangle(b, frame.data(), z.data(), texture.data());
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_DrawTriangleFullFrame);

}  // namespace
