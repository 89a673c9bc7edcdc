#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "fixtures.h"
#include "io/io.h"
#include "math/vecmath.h"
#include "parts/credits_internal.h"
#include "parts/part.h"
#include "common/showtime.h"

namespace {

using picture = std::unique_ptr<pixmap, decltype(&pixmap_release)>;
picture make(int w, int h) { return picture(pixmap_create(w, h, PIXMAP_CLEAR), pixmap_release); }

constexpr uint32_t HEADING = 0x00C0B0A0, SENTINEL = 0x11111111;
// The one colour of each picture in the solid fixture: emblems A, B, C and strips 1, 2, 3 in red, green and
// blue, so a mix shows which pictures it holds and in what weights.
constexpr uint32_t EMBLEM_A = 0x00000040, EMBLEM_B = 0x00004000, EMBLEM_C = 0x00400000;
constexpr uint32_t STRIP_1 = 0x00000080, STRIP_2 = 0x00008000, STRIP_3 = 0x00800000;
uint32_t solid_colour(const std::string& name)
{
    return name == "PIC_A.TGA" ? EMBLEM_A : name == "PIC_B.TGA" ? EMBLEM_B : name == "PIC_C.TGA" ? EMBLEM_C
         : name == "CREDITS1.TGA" ? STRIP_1 : name == "CREDITS2.TGA" ? STRIP_2 : name == "CREDITS3.TGA" ? STRIP_3
                                                                                                : HEADING;
}

struct size {
    int w, h;
};
// One fixture: a file name and its size. The tunnel texture holds its texel index, the first emblem is
// black (it is added over the heading while it rises), the others and the strips hold their row number in
// red, the heading is one colour.
struct member {
    const char* name;
    size at;
};
const member members[] = {{"PIC_A.TGA", {160, 100}},   {"PIC_B.TGA", {160, 100}},    {"PIC_C.TGA", {160, 100}},
                          {"PIC_D.TGA", {140, 35}},    {"PIC_E02.TGA", {256, 256}},  {"CREDITS1.TGA", {320, 39}},
                          {"CREDITS2.TGA", {320, 39}}, {"CREDITS3.TGA", {320, 39}}};

struct load_case {
    const char* name;
    const char* changed;  // the member given another size, or null
    size at;
    int result;
};
void PrintTo(const load_case& c, std::ostream* os) { *os << c.name; }

class Credits : public plain_files_test<> {
protected:
    void SetUp() override
    {
        plain_files_test<>::SetUp();
        beat_ms = 384;
        if (!spare_frame) spare_frame = pixmap_create(320, 240, PIXMAP_CLEAR);
    }
    // rows: as described above; solid: every picture one colour of its own (solid_colour), the tunnel
    // texture still its texel index; half_strips: solid, with the strips black in their left half, so a
    // blur of the strip shows its length around column 160.
    enum look { rows, solid, half_strips };
    int load(const char* changed = nullptr, size other = {0, 0}, look as = rows)
    {
        std::string dir = fixture_dir();
        for (const member& m : members) {
            size s = changed && std::string(changed) == m.name ? other : m.at;
            std::vector<uint32_t> px(static_cast<size_t>(s.w) * s.h);
            for (int i = 0; i < s.w * s.h; ++i) {
                std::string n = m.name;
                const bool left_half_black = as == half_strips && n.starts_with("CREDITS") && i % s.w < s.w / 2;
                px[static_cast<size_t>(i)] = n == "PIC_E02.TGA" ? static_cast<uint32_t>(i)
                                             : left_half_black   ? 0
                                             : as != rows        ? solid_colour(n)
                                             : n == "PIC_D.TGA" ? HEADING
                                             : n == "PIC_A.TGA" ? 0
                                                                : static_cast<uint32_t>(i / s.w | 0x40 << 16);
            }
            fixture_file(dir, m.name, tga_bytes(s.w, s.h, px.data(), 24, 2));
        }
        EXPECT_EQ(chdir(dir.c_str()), 0);
        return credits_init();
    }
};

class CreditsLoading : public Credits, public ::testing::WithParamInterface<load_case> {};

// Time b (1.5 beats a unit) as a clock reading after the part's start at `start`.
int32_t at_b(int32_t start, double b) { return start + static_cast<int32_t>(b * 1.5 * 384 + 0.5); }

} // namespace

// Every picture is read at its one size (the tunnel indexes 65536 texels); any other is refused.
TEST_P(CreditsLoading, RefusesPicturesOfOtherSizes)
{
    const load_case& c = GetParam();
    EXPECT_EQ(load(c.changed, c.at), c.result);
}

INSTANTIATE_TEST_SUITE_P(Files, CreditsLoading,
                         ::testing::Values(load_case{"valid", nullptr, {0, 0}, 1},
                                           load_case{"emblem_one_row_short", "PIC_B.TGA", {160, 99}, 0},
                                           load_case{"heading_wider", "PIC_D.TGA", {141, 35}, 0},
                                           load_case{"tunnel_texture_128", "PIC_E02.TGA", {128, 128}, 0},
                                           load_case{"strip_taller", "CREDITS3.TGA", {320, 40}, 0}),
                         [](const ::testing::TestParamInfo<load_case>& info) { return std::string(info.param.name); });

// Entries are distance * 256 plus the angle (half a turn = 256): right of the centre 384, below 256, left
// 128, above 512; the centre itself takes the angle of one radian, 81. The offset carries into the distance byte.
TEST_F(Credits, TunnelEntriesAndOffsetCarry)
{
    ASSERT_EQ(load(), 1);
    struct entry {
        int x, y, value;
    };
    for (entry e : {entry{161, 120, 384}, entry{160, 121, 256}, entry{159, 120, 128}, entry{160, 119, 512},
                    entry{160, 120, 81}})
        EXPECT_EQ(credits_tunnel_entry(e.x, e.y), e.value) << e.x << "," << e.y;

    std::vector<uint32_t> texture(65536), frame(320 * 240, SENTINEL);
    for (uint32_t i = 0; i < 65536; ++i) texture[i] = i;
    for (uint32_t offset : {0u, 256u, 0xFFFFu, 0x10000u + 5})
        {
            credits_tunnel_fill(frame.data(), texture.data(), {161, 120, 162, 121}, offset);
            EXPECT_EQ(frame[120 * 320 + 161], (384 + offset) & 0xFFFF) << offset;
        }
    EXPECT_EQ(frame[120 * 320 + 160], SENTINEL);  // only the rectangle is written
    credits_tunnel_fill(frame.data(), texture.data(), {-50, -50, 400, 300}, 0);  // clipped to the frame
    EXPECT_EQ(frame[0], static_cast<uint32_t>(credits_tunnel_entry(0, 0)) & 0xFFFF);
}

// The border grows from the corners as b cubed, stays whole, shrinks as (b - 21) to the fourth, then is gone.
TEST_F(Credits, BorderSizes)
{
    struct moment {
        float b;
        credits_rect left, right, bottom;
    };
    const moment table[] = {
        {0, {0, 0, 0, 0}, {320, 0, 320, 0}, {0, 240, 320, 240}},
        {2, {0, 0, 8, 16}, {312, 0, 320, 16}, {0, 224, 320, 240}},
        {10, {0, 0, 75, 160}, {245, 0, 320, 160}, {0, 200, 320, 240}},
        {22, {0, 0, 74, 159}, {246, 0, 320, 159}, {0, 201, 320, 240}},
        {24, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const moment& m : table) {
        credits_rect r[3];
        credits_border(m.b, r);
        const credits_rect* want[3] = {&m.left, &m.right, &m.bottom};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r[i].x0, want[i]->x0) << m.b << " " << i;
            EXPECT_EQ(r[i].y0, want[i]->y0) << m.b << " " << i;
            EXPECT_EQ(r[i].x1, want[i]->x1) << m.b << " " << i;
            EXPECT_EQ(r[i].y1, want[i]->y1) << m.b << " " << i;
        }
    }
}

// The heading shows at (90, 2)-(229, 36) for 3 < b < 24 (fading out from 21), not at 3 and not from 24;
// from b = 5 on the emblem area lies below it, at rows 40-139.
TEST_F(Credits, HeadingWindow)
{
    ASSERT_EQ(load(), 1);
    picture frame = make(320, 240);
    const int32_t start = 400000;
    struct moment {
        double b;
        bool shown;
    };
    for (moment m : {moment{0, false}, moment{3, false}, moment{3.01, true}, moment{5, true}, moment{20.99, true}, moment{21, true},
                     moment{24, false}}) {
        clock_ms = m.b == 0 ? start : at_b(start, m.b);
        mem_set32(frame->pixels, 0, 320 * 240);
        credits_frame(frame.get());
        uint32_t want = m.shown ? HEADING : 0;
        EXPECT_EQ(frame->pixels[2 * 320 + 90] & 0xFFFFFF, want) << m.b;
        EXPECT_EQ(frame->pixels[36 * 320 + 229] & 0xFFFFFF, want) << m.b;
        EXPECT_EQ(frame->pixels[2 * 320 + 89] & 0xFFFFFF, 0u) << m.b;
        EXPECT_EQ(frame->pixels[37 * 320 + 229] & 0xFFFFFF, 0u) << m.b;
    }
}

// The emblem area follows the rising emblem's last position, which the clock decides: one frame at b = 1
// leaves it at row -22, so later copies and the closing blur start 72 rows above the frame and are clipped.
TEST_F(Credits, EmblemsStayInsideTheFrame)
{
    ASSERT_EQ(load(), 1);
    picture frame = make(320, 240);
    const int32_t start = 500000;
    clock_ms = start;
    credits_frame(frame.get());
    clock_ms = at_b(start, 1);
    credits_frame(frame.get());
    mem_set32(frame->pixels, SENTINEL, 320 * 240);
    clock_ms = at_b(start, 13);
    credits_frame(frame.get());
    EXPECT_EQ(frame->pixels[0 * 320 + 82] & 0xFF, 72u);  // PIC_B's row 72
    EXPECT_EQ(frame->pixels[27 * 320 + 82] & 0xFF, 99u);
    EXPECT_EQ(frame->pixels[28 * 320 + 82], SENTINEL);
    mem_set32(frame->pixels, SENTINEL, 320 * 240);
    clock_ms = at_b(start, 22.5);
    credits_frame(frame.get());
    EXPECT_NE(frame->pixels[0 * 320 + 82], SENTINEL);
    EXPECT_EQ(frame->pixels[28 * 320 + 82], SENTINEL);
}

namespace {

// Pixel a x w + b x (1 - w), as the cross-fade makes it.
uint32_t mix(uint32_t a, uint32_t b, float w)
{
    uint32_t out = 0;
    crossfade_pixels(&out, &a, &b, w, 1);
    return out & 0xFFFFFF;
}
// Column x of a row `width` pixels wide after a blur of length n: colour v, or black left of column
// `from` and v from there on.
uint32_t blurred(uint32_t v, int n, int width, int x, int from = 0)
{
    std::vector<uint32_t> row(static_cast<size_t>(width), v), out(320);
    std::fill(row.begin(), row.begin() + from, 0u);
    blur_rows(out.data(), row.data(), n, width, 1);
    return out[static_cast<size_t>(x)] & 0xFFFFFF;
}

} // namespace

// The whole timeline with one colour per picture, from a start 4 s before the counter passes 2^31: strip
// weights and blurs, the first emblem's additive rise, each cross-fade's direction, the work strip kept
// from the last cross-fade, the closing blur and fades, the tunnel's offset and the border.
TEST_F(Credits, TimelineWithOneColourPerPicture)
{
    ASSERT_EQ(load(nullptr, {0, 0}, solid), 1);
    picture frame = make(320, 240);
    const uint32_t start = 0x7FFFF000u;
    // The tunnel texel at frame pixel (x, y) with offset T = trunc(b x 10).
    auto tunnel = [](int x, int y, uint32_t T) { return (static_cast<uint32_t>(credits_tunnel_entry(x, y)) + T) & 0xFFFF; };
    const float third = 1.0f / 3;
    struct check {
        int x, y;
        uint32_t want;
    };
    struct moment {
        double b;
        std::vector<check> checks;
    };
    const moment timeline[] = {
        {0, {{160, 160, 0}, {0, 0, 0}, {160, 0, 0}}},
        {2.5,
         {{0, 160, blurred(mix(STRIP_1, 0, 0.5f), 194, 320, 0)}, {160, 160, blurred(mix(STRIP_1, 0, 0.5f), 194, 320, 160)},
          {160, 10, EMBLEM_A}, {160, 69, EMBLEM_A}, {160, 70, 0}, {79, 10, 0},
          {0, 0, tunnel(0, 0, 25)}, {14, 30, tunnel(14, 30, 25)}, {15, 0, 0}, {0, 31, 0}, {305, 30, tunnel(305, 30, 25)},
          {304, 0, 0}, {160, 209, tunnel(160, 209, 25)}, {160, 208, 0}}},
        {4, {{160, 20, HEADING + EMBLEM_A}, {160, 2, HEADING}}},
        {5, {{160, 40, EMBLEM_A}, {160, 139, EMBLEM_A}, {160, 140, 0}}},
        {7, {{0, 160, STRIP_1}, {319, 198, STRIP_1}, {160, 100, EMBLEM_A}, {0, 0, tunnel(0, 0, 70)}}},
        {10,
         {{160, 100, mix(EMBLEM_B, EMBLEM_A, third)}, {0, 160, mix(STRIP_2, STRIP_1, third)},
          {0, 0, tunnel(0, 0, 100)}, {74, 159, tunnel(74, 159, 100)}, {75, 0, 0}, {245, 0, tunnel(245, 0, 100)},
          {319, 239, tunnel(319, 239, 100)}, {160, 199, 0}}},
        {13, {{160, 100, EMBLEM_B}, {0, 160, mix(STRIP_2, STRIP_1, third)}}},
        {16, {{160, 100, mix(EMBLEM_C, EMBLEM_B, third)}, {0, 160, mix(STRIP_3, STRIP_2, third)}}},
        {19, {{160, 100, EMBLEM_C}, {0, 160, STRIP_3}, {160, 2, HEADING}}},
        {22.5,
         {{160, 100, blurred(mix(0, EMBLEM_C, 0.5f), 210, 160, 80)}, {0, 160, blurred(mix(0, STRIP_3, 0.5f), 210, 320, 0)},
          {160, 19, blurred(mix(0, HEADING, 0.5f), 60, 140, 70)}, {90, 19, blurred(mix(0, HEADING, 0.5f), 60, 140, 0)}, {0, 0, tunnel(0, 0, 225)},
          {69, 154, tunnel(69, 154, 225)}, {70, 0, 0}, {69, 155, 0}, {250, 0, tunnel(250, 0, 225)}, {249, 0, 0},
          {160, 205, tunnel(160, 205, 225)}, {160, 204, 0}}},
        {24, {{160, 100, 0}, {0, 160, 0}, {160, 2, 0}, {0, 0, 0}, {319, 239, 0}}},
    };
    for (const moment& m : timeline) {
        clock_ms = static_cast<int32_t>(start + static_cast<uint32_t>(m.b * 1.5 * 384 + 0.5));
        mem_set32(frame->pixels, 0, 320 * 240);
        credits_frame(frame.get());
        for (const check& c : m.checks)
            EXPECT_EQ(frame->pixels[c.y * 320 + c.x] & 0xFFFFFF, c.want) << "b " << m.b << " at " << c.x << "," << c.y;
    }
}

// The strip's blur lengths on the clock, seen around the black left half of each strip: 2 x trunc(200 - 41 b)
// while it sharpens (none once that is below 1), 2 x trunc(10 b - 120) while it blurs away from b = 21.
TEST_F(Credits, StripBlurLengthsOnTheClock)
{
    ASSERT_EQ(load(nullptr, {0, 0}, half_strips), 1);
    picture frame = make(320, 240);
    const int32_t start = 700000;
    clock_ms = start;
    credits_frame(frame.get());
    struct moment {
        double b;
        uint32_t colour;  // the strip's right half after its cross-fade
        int n;            // the blur length
    };
    const moment moments[] = {
        {0.5, mix(STRIP_1, 0, 0.1f), 358},         {2.5, mix(STRIP_1, 0, 0.5f), 194},
        {4.75, mix(STRIP_1, 0, 0.95f), 10},        {4.875, mix(STRIP_1, 0, 0.975f), 0},
        {7, STRIP_1, 0},                           {21.25, mix(0, STRIP_3, 0.25f / 3), 184},
        {22.5, mix(0, STRIP_3, 0.5f), 210},        {23.875, mix(0, STRIP_3, 2.875f / 3), 236},
    };
    for (const moment& m : moments) {
        clock_ms = at_b(start, m.b);
        mem_set32(frame->pixels, 0, 320 * 240);
        credits_frame(frame.get());
        for (int x : {0, 60, 100, 130, 159, 160, 161, 190, 220, 260, 319})
            EXPECT_EQ(frame->pixels[170 * 320 + x] & 0xFFFFFF, blurred(m.colour, m.n, 320, x, 160))
                << "b " << m.b << " column " << x;
    }
}
