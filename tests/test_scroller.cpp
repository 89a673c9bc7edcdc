#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "fixtures.h"
#include "io/io.h"
#include "parts/part.h"
#include "parts/scroller_internal.h"
#include "common/showtime.h"

namespace {

using picture = std::unique_ptr<pixmap, decltype(&pixmap_release)>;
picture make(int w, int h) { return picture(pixmap_create(w, h, PIXMAP_CLEAR), pixmap_release); }

// The closing text: row r holds r in red and green (low and high byte) and 0x80 in blue.
std::vector<uint32_t> text_rows(int w, int h)
{
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(r) * w + x] = static_cast<uint32_t>((r & 0xFF) | (r >> 8) << 8 | 0x80 << 16);
    return px;
}

class Scroller : public plain_files_test<> {
protected:
    void SetUp() override
    {
        plain_files_test<>::SetUp();
        beat_ms = 384;
    }
    int load(int w, int h)
    {
        std::string dir = fixture_dir();
        fixture_file(dir, "upscrol.tga", tga_bytes(w, h, text_rows(w, h).data(), 24, 2));
        EXPECT_EQ(chdir(dir.c_str()), 0);
        return scroller_init();
    }
};

} // namespace

// The scroll reads 320-pixel rows down to row 719: narrower, wider or shorter pictures are refused.
TEST_F(Scroller, RefusesPicturesItCannotScroll)
{
    struct size {
        int w, h, result;
    };
    for (size s : {size{319, 720, 0}, size{321, 720, 0}, size{320, 719, 0}, size{320, 720, 1}, size{320, 900, 1}})
        EXPECT_EQ(load(s.w, s.h), s.result) << s.w << "x" << s.h;
}

// Near-white tints (each byte at least 181, the middle entry 191/181/181); rows fade to black at the top
// (row 0 fully) and bottom, rows 20..220 not at all.
TEST_F(Scroller, PaletteAndRowFade)
{
    ASSERT_EQ(load(320, 720), 1);
    const uint32_t* pal = scroller_palette();
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_GE((pal[i] >> (8 * c)) & 0xFF, 181u) << i << " byte " << c;
    EXPECT_EQ(pal[128] & 0xFFFFFF, 191u | 181u << 8 | 181u << 16);
    const float* f = scroller_row_fade();
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_GT(f[19], 0.0f);
    for (int i = 20; i <= 220; ++i) EXPECT_EQ(f[i], 0.0f) << i;
    EXPECT_EQ(f[239], static_cast<float>(std::cos(0.07853981625)));
}

// Ten picture rows a beat, starting at row 0, held at row 480 from 48.1 beats on, whatever the clock does.
TEST_F(Scroller, ScrollStopsAtRow480)
{
    struct moment {
        float c;
        int first;
    };
    for (moment m : {moment{0, 0}, moment{0.1f, 0}, moment{0.15f, 1}, moment{48.1f, 480}, moment{1e9f, 480},
                     moment{-5, 0}})
        EXPECT_EQ(scroller_first_row(m.c), m.first) << m.c;
}

// Frames: row 0 black; an unfaded row is the picture row tinted by palette entry (trunc(c * -10) + row) & 255.
TEST_F(Scroller, FramesShowTintedRows)
{
    ASSERT_EQ(load(320, 720), 1);
    picture frame = make(320, 240);
    const int32_t start = 600000;
    struct moment {
        int ms, first;
    };
    for (moment m : {moment{0, 0}, moment{384 * 30, 299}, moment{384 * 60, 480}}) {
        clock_ms = start + m.ms;
        scroller_frame(frame.get());
        for (int x : {0, 319}) EXPECT_EQ(frame->pixels[x] & 0xFFFFFF, 0u) << m.ms;
        int k = -10 * (m.ms / 384);
        for (int row : {20, 100, 220}) {
            uint32_t want = text_rows(1, 720)[static_cast<size_t>(m.first + row)];
            pixels_modulate(&want, &want, scroller_palette()[(k + row) & 255], 1);
            EXPECT_EQ(frame->pixels[row * 320 + 7] & 0xFFFFFF, want & 0xFFFFFF) << m.ms << " row " << row;
        }
    }
}

// The tints from their three cosine waves (5, 4 and 6 periods over the palette) and the fade's quarter
// cosine over 20 rows at each edge.
TEST_F(Scroller, TintsAndFadeFromTheirWaves)
{
    ASSERT_EQ(load(320, 720), 1);
    struct tint {
        int index;
        uint32_t colour;
    };
    for (tint t : {tint{13, 0xD7DFDA}, tint{40, 0xE4D0EE}, tint{90, 0xE6CFEE}, tint{100, 0xFAF7FE}, tint{150, 0xF5FDF7},
                   tint{180, 0xC9C2C9}, tint{201, 0xD6F1E4}, tint{230, 0xEAD2DD}, tint{255, 0xC6E0DF}})
        EXPECT_EQ(scroller_palette()[t.index] & 0xFFFFFF, t.colour) << t.index;
    const float* f = scroller_row_fade();
    for (int i : {1, 5, 10, 19})
        EXPECT_FLOAT_EQ(f[i], static_cast<float>(std::cos(i * 3.14159265358979 / 40))) << i;
    for (int i : {221, 230, 239}) EXPECT_EQ(f[i], f[240 - i]) << i;
}

// Frames between whole beats: picture row trunc(10 c - 0.5) at the top, the tint index trunc(-10 c) + row
// (toward zero, not down), and the faded rows dimmed towards black by their cosine.
TEST_F(Scroller, FramesBetweenBeatsAndFadedRows)
{
    ASSERT_EQ(load(320, 720), 1);
    picture frame = make(320, 240);
    const int32_t start = 700000;
    clock_ms = start;
    scroller_frame(frame.get());
    struct moment {
        int ms, first, k;
    };
    for (moment m : {moment{4738, 122, -123}, moment{10000, 259, -260}, moment{20000, 480, -520}}) {
        clock_ms = start + m.ms;
        scroller_frame(frame.get());
        for (int row : {1, 5, 19, 20, 120, 220, 221, 230, 239}) {
            const int edge = row < 20 ? row : row > 220 ? 240 - row : -1;
            uint32_t want = text_rows(1, 720)[static_cast<size_t>(m.first + row)];
            if (edge >= 0) pixels_fade_to(&want, &want, 0, static_cast<float>(std::cos(edge * 3.14159265358979 / 40)), 1);
            pixels_modulate(&want, &want, scroller_palette()[(m.k + row) & 255], 1);
            EXPECT_EQ(frame->pixels[row * 320 + 100] & 0xFFFFFF, want & 0xFFFFFF) << m.ms << " ms, row " << row;
        }
    }
}
