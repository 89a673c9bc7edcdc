#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "math/triangle.h"

namespace {

constexpr int32_t fx(int v) { return v * 65536; }

struct target {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(320 * 240, 0);
    std::vector<int32_t> z = std::vector<int32_t>(320 * 240, INT32_MAX);
    std::vector<uint32_t> texture = std::vector<uint32_t>(256 * 256);
    target()
    {
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u) texture[v * 256 + u] = static_cast<uint32_t>(v << 8 | u) | 0x1000000u;
    }
    void draw(tri_vertex a, tri_vertex b, tri_vertex c)
    {
        tri_vertex t[3] = {a, b, c};
        draw_triangle(t, pixels.data(), z.data(), texture.data());
    }
    int drawn() const
    {
        int n = 0;
        for (uint32_t p : pixels) n += p != 0;
        return n;
    }
    uint32_t at(int x, int y) const { return pixels[y * 320 + x]; }
};

tri_vertex vtx(int x, int y, int z = 100, int u = 0, int v = 0) { return {fx(x), fx(y), fx(z), 0, fx(u), fx(v), 0, 0}; }

} // namespace

TEST(Triangle, DegenerateAndOutsideDrawNothing)
{
    struct {
        const char* what;
        tri_vertex a, b, c;
    } cases[] = {
        {"flat", vtx(10, 50), vtx(100, 50), vtx(60, 50)},
        {"less than a row", {fx(10), fx(50), 0, 0, 0, 0, 0, 0}, {fx(100), fx(50) + 30000, 0, 0, 0, 0, 0, 0},
         {fx(60), fx(50) + 60000, 0, 0, 0, 0, 0, 0}},
        {"left of the screen", vtx(-50, 10), vtx(-10, 10), vtx(-30, 60)},
        {"right of the screen", vtx(330, 10), vtx(400, 10), vtx(350, 60)},
        {"below the screen", vtx(10, 250), vtx(100, 250), vtx(60, 300)},
        {"far away corners", vtx(-30000, -30000), vtx(30000, -30000), vtx(0, 30000)},
    };
    for (auto& c : cases) {
        target t;
        if (std::string(c.what) == "far away corners") {
            t.draw(c.a, c.b, c.c);  // covers the screen; must stay inside the buffers
            EXPECT_EQ(t.drawn(), 320 * 240) << c.what;
            continue;
        }
        t.draw(c.a, c.b, c.c);
        EXPECT_EQ(t.drawn(), 0) << c.what;
    }
}

TEST(Triangle, SpansDepthAndWrap)
{
    target t;
    // A right triangle: row y covers columns [10, 10 + (y - 10)) after the skipped first row.
    t.draw(vtx(10, 10, 100, 0, 0), vtx(10, 110, 100, 0, 100), vtx(110, 110, 100, 100, 100));
    EXPECT_EQ(t.at(10, 10), 0u);  // the first row has no width yet
    EXPECT_NE(t.at(10, 11), 0u);
    EXPECT_NE(t.at(10, 109), 0u);
    EXPECT_EQ(t.at(10, 110), 0u);  // the bottom row is exclusive
    EXPECT_EQ(t.at(9, 50), 0u);
    EXPECT_EQ(t.z[50 * 320 + 20], fx(100));
    int before = t.drawn();
    std::vector<uint32_t> saved = t.pixels;
    t.texture.assign(256 * 256, 0xDEADBEEF);
    t.draw(vtx(10, 10, 100, 0, 0), vtx(10, 110, 100, 0, 100), vtx(110, 110, 100, 100, 100));
    EXPECT_EQ(t.pixels, saved);  // the same depth again: strictly nearer only
    t.draw(vtx(10, 10, 99, 0, 0), vtx(10, 110, 99, 0, 100), vtx(110, 110, 99, 100, 100));
    EXPECT_EQ(t.at(10, 50), 0xDEADBEEFu);
    EXPECT_EQ(t.drawn(), before);

    target w;
    w.draw(vtx(0, 0, 100, 300, 7), vtx(0, 20, 100, 300, 7), vtx(20, 20, 100, 300, 7));
    EXPECT_EQ(w.at(0, 10) & 0xFFFF, static_cast<uint32_t>(7 << 8 | 44));  // u = 300 samples column 44
}

TEST(Triangle, ClippingAdvancesTheEdges)
{
    // Reaching above row 0: row 0 shows what the unclipped triangle has at row 0.
    target clipped, whole;
    clipped.draw(vtx(0, -20, 100, 0, 0), vtx(0, 80, 100, 0, 100), vtx(100, 80, 100, 100, 100));
    whole.draw(vtx(0, 30, 100, 0, 0), vtx(0, 130, 100, 0, 100), vtx(100, 130, 100, 100, 100));
    for (int x = 0; x < 60; ++x) EXPECT_EQ(clipped.at(x, 0), whole.at(x, 50)) << x;
    EXPECT_EQ(clipped.at(0, 79), whole.at(0, 129));

    // Reaching left of column 0: the span starts at 0 with z, u, v advanced by the skipped columns.
    target left, shifted;
    left.draw(vtx(-10, 0, 100, 0, 0), vtx(-10, 50, 100, 0, 0), vtx(90, 50, 100, 200, 0));
    shifted.draw(vtx(0, 0, 100, 0, 0), vtx(0, 50, 100, 0, 0), vtx(100, 50, 100, 200, 0));
    for (int x = 0; x < 80; ++x) EXPECT_EQ(left.at(x, 49) & 0xFF, shifted.at(x + 10, 49) & 0xFF) << x;

    // Reaching below row 239 stops there.
    target low;
    low.draw(vtx(0, 200, 100), vtx(0, 300, 100), vtx(100, 300, 100));
    EXPECT_NE(low.at(0, 239), 0u);
}
