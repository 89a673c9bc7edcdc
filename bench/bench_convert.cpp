// Each surface converter over a full 320x240 frame, against the floor of one full-frame copy
// (BM_FrameCopy in bench_raster.cpp).
#include <benchmark/benchmark.h>

#include <vector>

#include "display/convert.h"

namespace {

constexpr int width = 320, height = 240;

// Classifies the format into a converter once, fills a source frame with pseudo-random values, and
// sizes the destination from the converter's bytes per pixel. Only the row conversion is timed.
// Items are counted in pixels, so rates compare across formats.
void BM_Convert(benchmark::State& state, surface_pixel_format format)
{
    surface_converter conv;
    classify_surface_format(format, &conv);
    std::vector<uint32_t> src(width * height);
    uint32_t s = 1;
    for (uint32_t& p : src) p = (s = s * 214013u + 2531011u) >> 8;
    // Rows are packed: the pitch is exactly one converted row, with no padding.
    const int pitch = width * surface_bytes_per_pixel(conv.code);
    std::vector<uint8_t> dst(static_cast<size_t>(pitch) * height);
    for (auto _ : state) {
        surface_convert_rows(conv, src.data(), width, dst.data(), pitch, width, height);
        benchmark::DoNotOptimize(dst.data());
        // Makes the stores into dst count as observed, so they cannot be dropped or merged across
        // iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

constexpr uint32_t DC = SURFACE_DIRECT_COLOUR;
// The six captures differ only in depth and masks, and the capture name labels each one in the
// output.
BENCHMARK_CAPTURE(BM_Convert, 1_16_red_low, surface_pixel_format{DC, 16, 0x001F, 0x07E0, 0xF800});
BENCHMARK_CAPTURE(BM_Convert, 2_16_red_high, surface_pixel_format{DC, 16, 0xF800, 0x07E0, 0x001F});
BENCHMARK_CAPTURE(BM_Convert, 3_16_tables, surface_pixel_format{DC, 16, 0x7C00, 0x03E0, 0x001F});
BENCHMARK_CAPTURE(BM_Convert, 4_32_red_low, surface_pixel_format{DC, 32, 0x000000FF, 0x0000FF00, 0x00FF0000});
BENCHMARK_CAPTURE(BM_Convert, 5_32_red_high, surface_pixel_format{DC, 32, 0x00FF0000, 0x0000FF00, 0x000000FF});
BENCHMARK_CAPTURE(BM_Convert, 6_32_tables, surface_pixel_format{DC, 32, 0xFF000000, 0x00FF0000, 0x0000FF00});

} // namespace
