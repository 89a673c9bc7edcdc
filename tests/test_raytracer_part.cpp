#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "parts/raytracer_internal.h"
#include "common/sync.h"

namespace {

using picture = std::unique_ptr<pixmap, decltype(&pixmap_release)>;
picture make(int w, int h) { return picture(pixmap_create(w, h, PIXMAP_CLEAR), pixmap_release); }

} // namespace

// Equal corners interpolate exactly, and the first block column runs from a sample to itself across.
TEST(RaytracerPart, EnlargementKeepsUniformColoursAndTheFirstColumnFlat)
{
    picture frame = make(320, 240);
    std::vector<uint32_t> small(RT_IMAGE_W * RT_IMAGE_H, 0xAA5A3C1Eu);
    raytracer_enlarge(small.data(), frame.get());
    for (int y = 40; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(frame->pixels[y * 320 + x], 0xAA5A3C1Eu) << x << "," << y;
    EXPECT_EQ(frame->pixels[39 * 320], 0xFF000000u);  // rows above and below are not touched
    EXPECT_EQ(frame->pixels[200 * 320], 0xFF000000u);

    // A ramp down the first column and across the rest: block column 0 is flat in each row, and the
    // others step from the previous sample to their own.
    for (int j = 0; j < RT_IMAGE_H; ++j)
        for (int i = 0; i < RT_IMAGE_W; ++i) small[j * RT_IMAGE_W + i] = static_cast<uint32_t>(j * 4 + (i > 0 ? 64 : 0));
    raytracer_enlarge(small.data(), frame.get());
    for (int y = 40; y < 200; ++y)
        for (int x = 1; x < 4; ++x) EXPECT_EQ(frame->pixels[y * 320 + x], frame->pixels[y * 320]) << x << "," << y;
    // Block (0, 1): from 0 (previous sample) to 64 at 1/8, 3/8, 5/8, 7/8 of the way: 8, 24, 40, 56.
    EXPECT_EQ(frame->pixels[40 * 320 + 4] & 0xFF, 8u);
    EXPECT_EQ(frame->pixels[40 * 320 + 7] & 0xFF, 56u);
    // Down a block from row 0 (value 64) to row 1 (68) by quarters: 64, 65, 66, 67 at column 8's 1/8.
    for (int y = 0; y < 4; ++y) EXPECT_EQ(frame->pixels[(40 + y) * 320 + 8] & 0xFF, static_cast<uint32_t>(64 + y));
}

// Bands from a picture of any height: rows 0-39 show it from the scroll row on, rows 200-239 from 40 rows
// further down, wrapping at its bottom; a picture of exactly 40 rows shows the same rows in both bands.
TEST(RaytracerPart, BandsWrapAroundThePicture)
{
    picture frame = make(320, 240);
    for (int height : {40, 7, 1, 128}) {
        picture strip = make(320, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 320; ++x) strip->pixels[y * 320 + x] = static_cast<uint32_t>(y);
        for (float scroll : {0.0f, 3.5f, static_cast<float>(height) - 0.5f}) {
            raytracer_bands(frame.get(), strip.get(), scroll);
            int top = static_cast<int>(scroll);
            for (int k = 0; k < 40; ++k) {
                EXPECT_EQ(frame->pixels[k * 320 + 80], static_cast<uint32_t>((top + k) % height)) << height << " " << scroll;
                EXPECT_EQ(frame->pixels[(200 + k) * 320], static_cast<uint32_t>((top + 40 + k) % height)) << height << " " << scroll;
            }
            if (height == 40) {
                EXPECT_EQ(frame->pixels[80], frame->pixels[200 * 320 + 80]);
            }
        }
        // A negative scroll (a clock that ran backwards) still reads rows of the picture: the top band from
        // row 0, the lower one from 40 rows further down, wrapped.
        raytracer_bands(frame.get(), strip.get(), -45.5f);
        EXPECT_EQ(frame->pixels[80], 0u) << height;
        EXPECT_EQ(frame->pixels[200 * 320], static_cast<uint32_t>(((-5 % height) + height) % height)) << height;
    }
}

// Caption pixels with red 0 are transparent whatever their green and blue.
TEST(RaytracerPart, CaptionsSkipRedZero)
{
    picture frame = make(320, 240);
    picture logo = make(320, 53);
    for (int i = 0; i < 320 * 53; ++i) logo->pixels[i] = 0x00FFFF00;  // green and blue, red 0
    logo->pixels[321] = 0x00000001;
    logo->pixels[11841] = 0x00000002;
    mem_set32(frame->pixels, 0x00123456, 320 * 240);
    raytracer_logo(frame.get(), logo.get(), 1);
    EXPECT_EQ(frame->pixels[214 * 320 + 110], 1u);
    EXPECT_EQ(frame->pixels[214 * 320 + 111], 0x00123456u);
    raytracer_logo(frame.get(), logo.get(), 0);
    EXPECT_EQ(frame->pixels[214 * 320 + 55], 2u);
}
