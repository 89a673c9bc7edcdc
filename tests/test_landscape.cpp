#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "fixtures.h"
#include "io/io.h"
#include "math/random.h"
#include "math/vecmath.h"
#include "parts/landscape_internal.h"
#include "parts/part.h"
#include "common/showtime.h"

namespace {

using picture = std::unique_ptr<pixmap, decltype(&pixmap_release)>;
picture make(int w, int h) { return picture(pixmap_create(w, h, PIXMAP_CLEAR), pixmap_release); }

constexpr uint32_t SKY = 0x00204080;     // the landscape picture, one colour
constexpr uint32_t MARKER = 0x00ABCDEF;  // the previous part's last image

// The picture sizes of one fixture; the colour map's pixel (row r, column k) holds k in red and r in
// green unless `flat` makes it the sky's colour.
struct maps {
    int hmap_w = 256, hmap_h = 256, cmap_w = 256, cmap_h = 256, sky_w = 320, sky_h = 240;
    bool flat = false;
    bool row_heights = false;  // height map rows 31..42 at heights 37, 42, .. 92 (5 a row), 32 elsewhere
};

std::vector<uint32_t> filled(int w, int h, uint32_t v) { return std::vector<uint32_t>(static_cast<size_t>(w) * h, v); }

// The part's pictures written as plain files in a fresh folder, which becomes the working folder.
class Landscape : public plain_files_test<> {
protected:
    void SetUp() override
    {
        plain_files_test<>::SetUp();
        beat_ms = 384;
        if (!spare_frame) spare_frame = pixmap_create(320, 240, PIXMAP_CLEAR);
    }
    // The random sequence restarts at `seed` just before the initialiser draws.
    int load(const maps& m, unsigned seed = 1)
    {
        std::string dir = fixture_dir();
        std::vector<uint32_t> cmap(static_cast<size_t>(m.cmap_w) * m.cmap_h);
        for (int r = 0; r < m.cmap_h; ++r)
            for (int k = 0; k < m.cmap_w; ++k)
                cmap[static_cast<size_t>(r) * m.cmap_w + k] = m.flat ? SKY : static_cast<uint32_t>(k | r << 8);
        std::vector<uint32_t> hmap = filled(m.hmap_w, m.hmap_h, 0);
        if (m.row_heights)
            for (int q = 31; q <= 42 && q < m.hmap_h; ++q)
                for (int k = 0; k < m.hmap_w; ++k) hmap[static_cast<size_t>(q) * m.hmap_w + k] = static_cast<uint32_t>(20 * (q - 30));
        fixture_file(dir, "HMAP.tga", tga_bytes(m.hmap_w, m.hmap_h, hmap.data(), 24, 2));
        fixture_file(dir, "CMAP.tga", tga_bytes(m.cmap_w, m.cmap_h, cmap.data(), 24, 2));
        fixture_file(dir, "UNITED.tga", tga_bytes(m.sky_w, m.sky_h, filled(m.sky_w, m.sky_h, SKY).data(), 24, 2));
        EXPECT_EQ(chdir(dir.c_str()), 0);
        demo_srand(seed);
        return landscape_init();
    }
};

// Bytes 0-2 of the sky lifted towards white by fade level lv (32 = the picture itself).
uint32_t lifted(int lv)
{
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        int v = static_cast<int>((SKY >> (8 * c)) & 0xFF);
        out |= static_cast<uint32_t>(static_cast<int>(v + (255 - v) * (lv - 32) * 0.03125)) << (8 * c);
    }
    return out;
}

uint32_t rgb_of(const pixmap* f, int x, int y) { return f->pixels[y * 320 + x] & 0xFFFFFFu; }

} // namespace

// Maps are read by byte and the picture is copied over the whole frame: any other size is refused.
TEST_F(Landscape, RefusesPicturesOfOtherSizes)
{
    EXPECT_EQ(load({}), 1);
    maps m;
    m.hmap_w = 255;
    EXPECT_EQ(load(m), 0);
    m = {};
    m.cmap_h = 512;
    EXPECT_EQ(load(m), 0);
    m = {};
    m.sky_h = 239;
    EXPECT_EQ(load(m), 0);
    m = {};
    m.sky_w = 321;
    EXPECT_EQ(load(m), 0);
}

// The block order is a permutation drawn with 256 numbers of the shared sequence, which goes on after it.
TEST_F(Landscape, BlockOrderIsAPermutationFromTheSharedSequence)
{
    ASSERT_EQ(load({}), 1);
    std::set<int> seen(landscape_block_order(), landscape_block_order() + LAND_BLOCKS);
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 255);
    // trunc(rand() x 256/32767) from state 1: 41 -> 0, 18467 -> 144, 6334 -> 49, ...
    EXPECT_EQ(std::vector<int>(landscape_block_order(), landscape_block_order() + 8),
              (std::vector<int>{0, 144, 49, 207, 149, 122, 89, 229}));
    uint32_t state = 1;
    for (int i = 0; i < 257; ++i) state = state * 214013u + 2531011u;
    EXPECT_EQ(demo_rand(), static_cast<int>((state >> 16) & 0x7FFF));
}

// Where a drawn value is taken, or is 256 (from 32767, the top of the scale), the next free value above it
// is used, wrapping from 255 to 0. The seeds put the sequence where those draws come first.
TEST_F(Landscape, BlockOrderCollisionsSearchUpwardsAndWrap)
{
    struct start {
        unsigned seed;
        std::vector<int> draws;  // what the sequence gives from there, as a check on the seed
        std::vector<int> order;  // the first entries of the block order
    };
    const start starts[] = {
        {1573217170u, {32767, 67, 81}, {0, 1, 2}},  // 256, then 0 twice: 0, 1, 2
        {296284519u, {32640, 32653}, {255, 0}},     // 255 twice: the second wraps to 0
    };
    for (const start& s : starts) {
        demo_srand(s.seed);
        for (int d : s.draws) ASSERT_EQ(demo_rand(), d) << s.seed;
        ASSERT_EQ(load({}, s.seed), 1);
        EXPECT_EQ(std::vector<int>(landscape_block_order(), landscape_block_order() + s.order.size()), s.order) << s.seed;
    }
}

// One entry: the first frame changes nothing; then the block flashes at 62 and settles one level a frame to
// 32, is drawn at 32 once more and is left alone from then on.
TEST_F(Landscape, ABlockFadesFrom62To32AndFinishes)
{
    ASSERT_EQ(load({}), 1);
    picture frame = make(320, 240);
    mem_set32(frame->pixels, MARKER, 320 * 240);
    clock_ms = 100000;
    landscape_frame(frame.get());
    for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(frame->pixels[i], MARKER) << i;

    int a = landscape_block_order()[0];
    int x = LAND_BLOCK_W * ((a / 15) % 16), y = LAND_BLOCK_H * (a % 15);
    clock_ms = 100015;  // 15/384 beats x 25.6: one entry
    for (int lv = 62; lv >= 31; --lv) {
        landscape_frame(frame.get());
        uint32_t want = lifted(lv < 32 ? 32 : lv);
        EXPECT_EQ(rgb_of(frame.get(), x, y), want) << lv;
        EXPECT_EQ(rgb_of(frame.get(), x + 19, y + 15), want) << lv;
    }
    EXPECT_EQ(frame->pixels[((y + 16) % 240) * 320 + x], MARKER);  // the next block down is not started
    mem_set32(frame->pixels, MARKER, 320 * 240);
    landscape_frame(frame.get());
    EXPECT_EQ(frame->pixels[y * 320 + x], MARKER);
}

// Entries 240..255 name blocks of columns 0 and 1 a second time with levels of their own: where both
// entries of a block are fading, the one later in the order (started later, so brighter) is the one seen.
TEST_F(Landscape, RepeatedBlocksShowTheLaterEntry)
{
    ASSERT_EQ(load({}), 1);
    const int32_t* order = landscape_block_order();
    for (int extra = 240; extra < 256; ++extra) {
        int twin = extra % 15 + 15 * ((extra / 15) % 16);  // the block of columns 0-1 it names again
        int pe = 0, pt = 0;
        for (int i = 0; i < 256; ++i) {
            if (order[i] == extra) pe = i;
            if (order[i] == twin) pt = i;
        }
        ASSERT_EQ(load({}), 1);
        picture frame = make(320, 240);
        int early = pe < pt ? pe : pt, late = pe < pt ? pt : pe;
        for (int k = 0; k < 5; ++k) landscape_dissolve(frame.get(), early + 1);  // the earlier one reaches 58
        landscape_dissolve(frame.get(), late + 1);                               // the later one starts at 62
        EXPECT_EQ(rgb_of(frame.get(), 20 * (twin / 15), 16 * (twin % 15)), lifted(62)) << extra;
    }
}

// The entry count is whole before it is compared: 256.93 entries (3854 ms) is still a dissolve frame, and
// only 257 (3855 ms) switches, running the last dissolve with all 256 entries in that frame. The first drum
// frame then shows only the picture.
TEST_F(Landscape, SwitchFrameDissolvesEverythingThenTheDrumStartsEmpty)
{
    ASSERT_EQ(load({}), 1);
    picture frame = make(320, 240);
    mem_set32(frame->pixels, MARKER, 320 * 240);
    struct step {
        int ms;
        uint32_t colour;  // everywhere on the frame
    };
    // Every entry starts at 3841 ms (256.07 entries), so all fade together, one level a frame.
    for (step s : {step{0, MARKER}, step{3841, lifted(62)}, step{3854, lifted(61)}, step{3855, lifted(60)},
                   step{3875, SKY}}) {
        clock_ms = 200000 + s.ms;
        landscape_frame(frame.get());
        for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(frame->pixels[i] & 0xFFFFFFu, s.colour & 0xFFFFFFu) << s.ms << " " << i;
    }
}

// Map columns left..right-1 spread over the screen in 16.16 steps: 320 apart is one per screen column
// (wrapping at 256), 160 apart one per two.
TEST_F(Landscape, DrumSpreadsMapColumnsOverTheScreen)
{
    struct span {
        int left, right;
    };
    for (span s : {span{0, 320}, span{100, 420}, span{40, 200}}) {
        ASSERT_EQ(load({}), 1);
        picture frame = make(320, 240);
        landscape_drum(frame.get(), s.left, s.right, 150, 320);
        // Only the newest slice has height (32 + 0); it lies 32 x 320 / (right - left) above the centre.
        int top = 150 - 32 * 320 / (s.right - s.left);
        for (int j = 0; j < 320; ++j) {
            int k = (s.left + j * (s.right - s.left) / 320) & 255;
            ASSERT_EQ(frame->pixels[149 * 320 + j] & 0xFF, static_cast<uint32_t>(k)) << s.left << " " << j;
            ASSERT_EQ(frame->pixels[(top + 1) * 320 + j] & 0xFF, static_cast<uint32_t>(k)) << s.left << " " << j;
            ASSERT_EQ(frame->pixels[(top - 1) * 320 + j], 0xFF000000u) << s.left << " " << j;
            ASSERT_EQ(frame->pixels[150 * 320 + j], 0xFF000000u) << s.left << " " << j;
        }
    }
}

// After 65 drum beats the fade begins: no blending for 3 beats, 0.2 a beat after that, black after 8.
TEST_F(Landscape, FadeOutWaitsThreeBeatsThenReachesBlack)
{
    maps m;
    m.flat = true;  // drum and picture one colour, so only the fade changes the frame
    ASSERT_EQ(load(m), 1);
    picture frame = make(320, 240);
    clock_ms = 300000;
    landscape_frame(frame.get());
    clock_ms += 3855;  // 257 entries: the drum begins
    landscape_frame(frame.get());
    clock_ms += 65 * 384 + 10;  // past 65 drum beats: the fade starts with the next frame
    landscape_frame(frame.get());
    const int32_t fade_start = clock_ms += 20;
    landscape_frame(frame.get());
    uint32_t faded = SKY;
    crossfade_pixels(&faded, &spare_frame->pixels[0], &faded, 0.2f, 1);
    struct moment {
        int ms;
        uint32_t colour;
    };
    for (moment t : {moment{1113, SKY}, moment{1536, faded & 0xFFFFFFu}, moment{3072, 0u}}) {
        clock_ms = fade_start + t.ms;
        landscape_frame(frame.get());
        EXPECT_EQ(rgb_of(frame.get(), 0, 0), t.colour) << t.ms;
        EXPECT_EQ(rgb_of(frame.get(), 319, 239), t.colour) << t.ms;
    }
}

namespace {

// The slice direction of ring place s: y of (0, 64 cos a, 64 sin a) made unit length, a = s x 2pi/62.
float slice_y(int s)
{
    double a = s * 0.10134169850289655;
    vec3 v{0.0f, static_cast<float>(64 * std::cos(a)), static_cast<float>(64 * std::sin(a))};
    vec3_normalize(v);
    return v.y;
}

} // namespace

// The drum over several frames from a height map whose rows 31.. rise 5 a row and a colour map holding
// (column, row) in (red, green): each frame fills the newest slice (place 31) from map row land_frame + 31
// with colour rows 128 + land_frame - h, the older slices move one place down the ring, the screen shows
// map columns from `left` in steps of (right - left) / 320, spans reach down to the centre line, and
// only the columns revealed by the previous frame (40 a beat) are drawn. Late in the part the centre line
// sinks by 50 fb^2.
TEST_F(Landscape, DrumSlicesSwayRevealAndSink)
{
    maps m;
    m.row_heights = true;
    ASSERT_EQ(load(m), 1);
    picture frame = make(320, 240);
    const int32_t S = 600000;
    clock_ms = S;
    landscape_frame(frame.get());
    const int32_t D = clock_ms = S + 3855;  // the drum counts from here
    landscape_frame(frame.get());

    auto height = [](int q) { return q >= 31 && q <= 42 ? 5 * (q - 30) + 32 : 32; };
    int reveal = 0;   // the columns the previous frame revealed
    double sink = 120;
    int fills = 0;    // drum frames so far: slices filled from map rows 31 .. 30 + fills
    auto drum_frame = [&](int ms, const char* what) {
        SCOPED_TRACE(what);
        clock_ms = D + ms;
        landscape_frame(frame.get());
        ++fills;
        const float b = static_cast<float>(ms) / 384.0f;
        const int right = static_cast<int>(500.0 - std::sin(b / 3.0) * 100.0);
        const int left = static_cast<int>((std::sin(b * 0.5) + 1.0) * 100.0);
        const int centre = static_cast<int>(std::cos(b * 0.25) * 100.0 + sink);
        const float persp = static_cast<float>(320.0 / (right - left));
        const int step = static_cast<int>((right - left) * 65536 * 0.003125);
        const int newest = 30 + fills, oldest = 31;
        // The colour rows: the oldest slice was filled fills - 1 frames ago, the newest now.
        const uint32_t oldest_row = static_cast<uint32_t>(static_cast<int>(0 + 128.0 + height(oldest) * static_cast<double>(slice_y(31))) & 255);
        const uint32_t newest_row =
            static_cast<uint32_t>(static_cast<int>(fills - 1 + 128.0 + height(newest) * static_cast<double>(slice_y(31))) & 255);
        const int top = static_cast<int>(height(newest) * static_cast<double>(persp * slice_y(31)) + centre);
        std::vector<int> columns = {reveal - 1, reveal};
        for (int j = 0; j < 320; j += 37) columns.push_back(j);
        for (int j : columns) {
            if (j < 0 || j >= 320) continue;
            const uint32_t k = static_cast<uint32_t>(((left << 16) + j * step) >> 16) & 255;
            if (j >= reveal) {
                for (int y = 0; y < 240; ++y) ASSERT_EQ(rgb_of(frame.get(), j, y), SKY) << "column " << j << " row " << y;
                continue;
            }
            EXPECT_EQ(rgb_of(frame.get(), j, centre), SKY) << j;
            EXPECT_EQ(rgb_of(frame.get(), j, centre - 1), k | (fills > 1 ? oldest_row : newest_row) << 8) << j;
            if (top < 1) continue;  // the newest slice reaches above the frame
            EXPECT_EQ(rgb_of(frame.get(), j, top), k | newest_row << 8) << j;
            EXPECT_EQ(rgb_of(frame.get(), j, top - 1), SKY) << j;
        }
        reveal = std::min(static_cast<int>(b * 40.0), 320);
    };
    drum_frame(100, "first drum frame: nothing revealed yet");
    drum_frame(200, "second: 10 columns, two slices");
    drum_frame(1000, "third: 20 columns, three slices");
    drum_frame(65 * 384 + 10, "past 65 beats: the fade begins with the next frame");
    const int fade = 65 * 384 + 30;
    drum_frame(fade, "the fade's first frame: sink 120");
    drum_frame(fade + 384, "one beat into the fade");
    sink = 170;
    drum_frame(fade + 385, "the drum sunk by 50");
}
