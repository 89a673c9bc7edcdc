#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fixtures.h"
#include "io/io.h"
#include "math/vecmath.h"
#include "parts/morph_internal.h"
#include "parts/part.h"
#include "common/showtime.h"

namespace {

using picture = std::unique_ptr<pixmap, decltype(&pixmap_release)>;
picture make(int w, int h) { return picture(pixmap_create(w, h, PIXMAP_CLEAR), pixmap_release); }

class Morph : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        beat_ms = 384;
        if (!sin_table) {
            ASSERT_EQ(build_sin_table(), 1);
        }
        ASSERT_EQ(morph_build_tables(), 1);
    }
    picture frame = make(320, 240);
    uint32_t& at(int x, int y) { return frame->pixels[y * 320 + x]; }
};

// A one-triangle body (the same shape at both ends of the morph) in a given corner order.
struct triangle_body {
    vec3 corners[3] = {{-60, -60, 0}, {60, -60, 0}, {-60, 60, 0}};
    vec3 normals[3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh_face face{FACE_TRIANGLE, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0};
    mesh shape{};
    std::vector<uint32_t> env = std::vector<uint32_t>(256 * 256, 0x00C0C0C0);
    vec3 work_p[3], work_n[3];
    std::vector<int32_t> depth = std::vector<int32_t>(320 * 240);
    morph_body body{};
    explicit triangle_body(bool reversed)
    {
        if (reversed) std::swap(face.i1, face.i2);
        shape.face_count = 1;
        shape.vertex_count = 3;
        shape.faces = &face;
        shape.positions = corners;
        shape.normals = normals;
        body = {&shape, &shape, env.data(), work_p, work_n, depth.data()};
    }
};

int count(const pixmap* p, uint32_t value)
{
    int n = 0;
    for (int i = 0; i < p->width * p->height; ++i) n += p->pixels[i] == value;
    return n;
}

} // namespace

// The rotozoom replaces only pixels whose whole word is the key; the twister starts on bytes 0-2 alone, so a
// key with a fourth byte starts the column but keeps its own colour under the rotozoom.
TEST_F(Morph, KeyTestsOfRotozoomAndTwister)
{
    std::vector<uint32_t> texture(256 * 256, 0x00ABCDEF);
    mem_set32(frame->pixels, 0x00102030, 320 * 240);
    at(5, 5) = 91;
    at(6, 5) = 0xFF00005B;
    at(7, 5) = 92;
    morph_rotozoom(frame.get(), texture.data(), 3.7, false);
    EXPECT_EQ(at(5, 5), 0x00ABCDEFu);
    EXPECT_EQ(at(6, 5), 0xFF00005Bu);
    EXPECT_EQ(at(7, 5), 92u);
    EXPECT_EQ(count(frame.get(), 0x00ABCDEF), 1);
    // Half resolution: every pixel, key or not.
    morph_rotozoom(frame.get(), texture.data(), 3.7, true);
    EXPECT_EQ(count(frame.get(), 0x00ABCDEF), 320 * 240);

    // Row 10 holds a key with a fourth byte at column 170; row 11 has no key at all.
    std::vector<uint32_t> skin(TWIST_TEX_W * TWIST_TEX_ROWS, 0x00FFFFFF);
    mem_set32(frame->pixels, 0x00102030, 320 * 240);
    at(170, 10) = 0xFF00005B;
    morph_twister(frame.get(), skin.data(), 240, 0, 0);
    int drawn10 = 0, drawn11 = 0;
    for (int x = 0; x < 320; ++x) {
        drawn10 += at(x, 10) != 0x00102030u && x != 170;
        drawn11 += at(x, 11) != 0x00102030u;
        if (x < 170) {
            EXPECT_EQ(at(x, 10), 0x00102030u) << x;  // nothing left of where the window begins
        }
    }
    EXPECT_GT(drawn10, 40);
    EXPECT_EQ(drawn11, 0);
}

// The twister draws nothing once it has slid 160 columns or more; at 100 its column is still half on screen.
TEST_F(Morph, TwisterSlidesOffAt160)
{
    std::vector<uint32_t> skin(TWIST_TEX_W * TWIST_TEX_ROWS, 0x00FFFFFF);
    for (int offset : {100, 160, 400}) {
        mem_set32(frame->pixels, MORPH_KEY, 320 * 240);
        morph_twister(frame.get(), skin.data(), 240, offset, 7);
        EXPECT_EQ(count(frame.get(), MORPH_KEY) == 320 * 240, offset >= 160) << offset;
    }
}

// The morph index follows the beats as a 32-bit float and stays at 511 from 51.2 beats on, however long.
TEST_F(Morph, MorphIndexCappedAt511)
{
    EXPECT_EQ(morph_index(0), 0);
    EXPECT_EQ(morph_index(12.34), 123);
    EXPECT_EQ(morph_index(51.1), 510);  // 51.1 as a float is a little below
    EXPECT_EQ(morph_index(51.2), 511);
    EXPECT_EQ(morph_index(1e12), 511);
    EXPECT_FLOAT_EQ(morph_factor(0), 32);
    EXPECT_FLOAT_EQ(morph_factor(32), -12);
    EXPECT_FLOAT_EQ(morph_factor(96), 76);
}

// A texture whose texel holds its own (u, v) in (red, green): the frame shows where each pixel read. At
// phi = 37 the start is (178, 112) and the steps (-303, 266) in 8.8 (A = sin(phi 2pi/256), v from
// cos(phi 2pi/128), turned by phi 2pi/96); key mode halves the steps (arithmetic shift) and tests the whole
// word, half resolution fills 2x2 blocks; each row starts (dv, -du) further on.
TEST_F(Morph, RotozoomReadsTheTexelOfEachPixel)
{
    std::vector<uint32_t> uv(256 * 256);
    for (uint32_t i = 0; i < 256 * 256; ++i) uv[i] = (i & 255) | (i >> 8) << 8;
    const int32_t u0 = 178 << 8, v0 = 112 << 8;
    auto texel_at = [&](int32_t du, int32_t dv, int c, int r) {
        uint32_t u = static_cast<uint32_t>(u0 + c * du + r * dv), v = static_cast<uint32_t>(v0 + c * dv - r * du);
        return ((u >> 8) & 255) | ((v >> 8) & 255) << 8;
    };
    struct spot {
        int c, r;
    };
    const spot spots[] = {{0, 0}, {1, 0}, {0, 1}, {7, 3}, {319, 0}, {0, 239}, {319, 239}, {200, 100}};
    mem_set32(frame->pixels, MORPH_KEY, 320 * 240);
    morph_rotozoom(frame.get(), uv.data(), 37.0, false);
    EXPECT_EQ(at(0, 0), 178u | 112u << 8);
    for (spot p : spots) EXPECT_EQ(at(p.c, p.r), texel_at(-303 >> 1, 266 >> 1, p.c, p.r)) << p.c << "," << p.r;

    mem_set32(frame->pixels, 0, 320 * 240);
    morph_rotozoom(frame.get(), uv.data(), 37.0, true);
    for (spot p : spots) {
        uint32_t want = texel_at(-303, 266, p.c / 2, p.r / 2);
        EXPECT_EQ(at(p.c, p.r), want) << p.c << "," << p.r;
        EXPECT_EQ(at(p.c ^ 1, p.r ^ 1), want) << p.c << "," << p.r;
    }
}

// Table entries: the ramp from black up to the colour in rows 0..127 and from it towards white after, by
// 1/128 of the way a row, truncated; the cylinder's row y is a half cylinder of radius y/2 about offset 128,
// its entry the last of 1024 steps round it landing there (texture column k/8, ramp row sin x 1.9y).
TEST_F(Morph, RampAndCylinderEntries)
{
    const struct {
        int row, v, value;
    } ramp[] = {{0, 77, 0}, {64, 200, 100}, {127, 255, 253}, {128, 200, 200}, {191, 200, 227}, {200, 91, 183}, {254, 0, 252}};
    for (auto e : ramp) EXPECT_EQ(morph_ramp(e.row, e.v), e.value) << e.row << " " << e.v;
    const struct {
        int y, x, u, ramp;
    } cylinder[] = {{100, 128, 64, 189}, {90, 128, 64, 170}, {60, 98, 10, 29}, {60, 97, 0, 0},
                    {60, 158, 0, 0},     {120, 70, 12, 70},  {120, 185, 117, 58}};
    for (auto e : cylinder) {
        morph_cylinder_entry got = morph_cylinder(e.y, e.x);
        EXPECT_EQ(got.u, e.u) << e.y << " " << e.x;
        EXPECT_EQ(got.ramp, e.ramp) << e.y << " " << e.x;
    }
}

// The twister writes each lit texel to a pair of pixels and keeps every pixel's fourth byte; it starts at
// the first key pixel from column 160 + offset on and leaves everything left of it alone.
TEST_F(Morph, TwisterWritesPairsAndKeepsTheFourthByte)
{
    std::vector<uint32_t> skin(TWIST_TEX_W * TWIST_TEX_ROWS);
    for (size_t i = 0; i < skin.size(); ++i) skin[i] = static_cast<uint32_t>(i * 2654435761u) & 0x00FFFFFF;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) at(x, y) = x < 200 ? 0xAB102030 : 0xAB00005B;
    morph_twister(frame.get(), skin.data(), 240, 0, 5);
    int rows_drawn = 0;
    for (int y = 0; y < 240; ++y) {
        int first = -1;
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(at(x, y) >> 24, 0xABu) << x << "," << y;
            if (x < 200) {
                ASSERT_EQ(at(x, y), 0xAB102030u) << x << "," << y;
            }
            if (x >= 200 && first < 0 && at(x, y) != 0xAB00005Bu) first = x;
        }
        if (first < 0) continue;
        ++rows_drawn;
        // Drawn pixels come in pairs from the first one on (a pair may be cut by the row's end).
        for (int x = first; x + 1 < 320; x += 2)
            if (at(x, y) != 0xAB00005Bu) {
                ASSERT_EQ(at(x, y), at(x + 1, y)) << x << "," << y;
            }
    }
    EXPECT_EQ(rows_drawn, 240);
}

// Two different meshes (the second moved 100 to the right, its normals (0.5, -0.25, -0.8) against (0, 0, -1))
// over an environment map holding (u, v) in (red, green): the body lies and the map is read where the blend
// p1 + (p2 - p1) x a/64 puts them, u from the normal's x and v from its y.
TEST_F(Morph, BlendOfTwoMeshesAndTheEnvironmentMap)
{
    triangle_body one(false), two(false);
    for (vec3& c : two.corners) c.x += 100;
    for (vec3& n : two.normals) n = {0.5f, -0.25f, -0.8f};
    std::vector<uint32_t> uv(256 * 256);
    for (uint32_t i = 0; i < 256 * 256; ++i) uv[i] = 0x00400000u | (i & 255) | (i >> 8) << 8;
    morph_body body = one.body;
    body.to = &two.shape;
    body.envmap = uv.data();
    const struct {
        float a;
        uint32_t u, v;
    } cases[] = {{0, 128, 128}, {32, 160, 112}, {64, 192, 96}, {-12, 116, 134}, {76, 204, 90}};
    for (auto c : cases) {
        mem_set32(frame->pixels, 0, 320 * 240);
        ASSERT_TRUE(morph_draw_object(frame.get(), body, c.a, 0, 0, 0, 160, 120));
        // The triangle's centroid, moved 100 x a/64 to the right, then projected and offset.
        vec3 centre{static_cast<float>(-20 + 100 * c.a / 64.0), -20, 0};
        project_point(centre, 0, 0, 1050, 400);
        const int x = static_cast<int>(centre.x + 160), y = static_cast<int>(centre.y + 120);
        EXPECT_EQ(at(x, y), 0x00400000u | c.u | c.v << 8) << "a " << c.a;
        // Shape one's own centroid is left alone once the body has moved far enough.
        if (c.a >= 32) {
            EXPECT_EQ(at(172, 132), 0u) << "a " << c.a;
        }
    }
}

// Faces that turn the other way on screen, or have no area, are not drawn.
TEST_F(Morph, BackFacesAreRejected)
{
    struct face_case {
        vec3 a, b, c;
        bool visible;
    };
    const face_case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, true},
        {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}, false},   // the other turn
        {{0, 0, 0}, {5, 5, 0}, {10, 10, 0}, false},   // collinear
        {{3, 4, 0}, {3, 4, 0}, {9, 1, 0}, false},     // a repeated corner
        {{3, 4, 0}, {3, 4, 0}, {3, 4, 0}, false},     // a point
    };
    for (const face_case& f : cases) EXPECT_EQ(morph_facing(f.a, f.b, f.c), f.visible) << f.b.x << "," << f.b.y;

    // The same triangle through the whole object path: one corner order shows, the other leaves the frame.
    for (bool reversed : {false, true}) {
        triangle_body t(reversed);
        mem_set32(frame->pixels, 0, 320 * 240);
        EXPECT_TRUE(morph_draw_object(frame.get(), t.body, 0, 0, 0, 0, 160, 120));
        EXPECT_EQ(count(frame.get(), 0x00C0C0C0) > 1000, !reversed) << reversed;
    }
}

// The body still counts as on screen at oy = 400 and is gone beyond it.
TEST_F(Morph, ObjectGoneBeyondRow400)
{
    triangle_body t(false);
    EXPECT_TRUE(morph_draw_object(frame.get(), t.body, 0, 0, 0, 0, 160, 400));
    mem_set32(frame->pixels, 0, 320 * 240);
    EXPECT_FALSE(morph_draw_object(frame.get(), t.body, 0, 0, 0, 0, 160, 400.5));
    EXPECT_EQ(count(frame.get(), 0), 320 * 240);
}

// Lines 0 and 1 show the same rectangle, one row taller than it is; line 11 shows nothing.
TEST_F(Morph, TextLines)
{
    std::vector<uint8_t> glyphs(static_cast<size_t>(morph_glyph_bytes_needed()), 0);
    // Ink only in the row just below line 0's rectangle (rows 185-200) and at its first column.
    glyphs[GLYPH_HEADER + 201 * GLYPH_PITCH + 0] = 1;
    glyphs[GLYPH_HEADER + 185 * GLYPH_PITCH + 84] = 1;
    glyphs[GLYPH_HEADER + 185 * GLYPH_PITCH + 85] = 1;  // past the rectangle's right edge
    std::vector<uint32_t> shown[2];
    for (int line : {0, 1}) {
        mem_set32(frame->pixels, 0, 320 * 240);
        morph_text(frame.get(), glyphs.data(), line);
        shown[line].assign(frame->pixels, frame->pixels + 320 * 240);
        EXPECT_EQ(at(2, 18), 0x00FFFFFFu);
        EXPECT_EQ(at(86, 2), 0x00FFFFFFu);
        EXPECT_EQ(count(frame.get(), 0x00FFFFFF), 2);
    }
    EXPECT_EQ(shown[0], shown[1]);
    std::fill(glyphs.begin(), glyphs.end(), 1);
    mem_set32(frame->pixels, 0, 320 * 240);
    morph_text(frame.get(), glyphs.data(), 11);
    EXPECT_EQ(count(frame.get(), 0), 320 * 240);
    // The file must hold one row past the lowest rectangle (y1 = 200) up to its last column.
    EXPECT_EQ(morph_glyph_bytes_needed(), GLYPH_HEADER + 201 * GLYPH_PITCH + 85);
}

// The wipe's triangle: spans from A towards C and from B down to C, each |b - a| + 1 pixels from a.
TEST_F(Morph, WipeTriangleEdges)
{
    morph_fill_triangle(frame.get(), {0, 239}, {0, 200}, {40, 220});
    auto span = [&](int y) {
        int first = -1, n = 0;
        for (int x = 0; x < 320; ++x)
            if (at(x, y) == MORPH_KEY) first = first < 0 ? x : first, ++n;
        return std::pair{first, n};
    };
    EXPECT_EQ(span(199), (std::pair{-1, 0}));
    EXPECT_EQ(span(200), (std::pair{0, 1}));
    EXPECT_EQ(span(201), (std::pair{0, 3}));   // b = 2: trunc(2 + 1)
    EXPECT_EQ(span(220), (std::pair{0, 41}));  // reaches C
    EXPECT_EQ(span(221), (std::pair{0, 38}));  // 18 rows up from A: trunc(18 * 40/19 + 1)
    EXPECT_EQ(span(239), (std::pair{0, 1}));

    // An edge shorter than one row draws nothing; a triangle mostly off the picture writes only inside it.
    picture other = make(320, 240);
    morph_fill_triangle(other.get(), {0, 239}, {50, 100}, {300, 239.5});
    EXPECT_EQ(count(other.get(), MORPH_KEY), 0);
    morph_fill_triangle(other.get(), {-500, 400}, {-100, -300}, {700, 100});
    EXPECT_GT(count(other.get(), MORPH_KEY), 0);
}

// The fan wipe paints the picture itself: after 6.4 beats the quarter ellipse about the lower-left corner
// is key-coloured for good, and the rest of the picture is untouched. (The last rows above the pivot stay
// open: there the fan's edges span less than a row; the finale covers the whole screen anyway.)
TEST_F(Morph, WipePaintsTheBackgroundForGood)
{
    mem_set32(frame->pixels, 0x00203040, 320 * 240);
    morph_wipe w;
    int steps = 0;
    for (double beats = 0; !w.done; beats += 1.0 / 60 / 0.384, ++steps) morph_wipe_step(frame.get(), w, beats);
    EXPECT_NEAR(steps, 6.4 * 0.384 * 60, 3);
    int inside = 0, inside_key = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            double e = (x / 212.0) * (x / 212.0) + ((239 - y) / 209.0) * ((239 - y) / 209.0);
            if (e > 1.08) {
                EXPECT_EQ(at(x, y), 0x00203040u) << x << "," << y;
            }
            if (e < 0.92 && y < 237) ++inside, inside_key += at(x, y) == MORPH_KEY;
        }
    EXPECT_GE(inside_key, inside * 99 / 100);
    std::vector<uint32_t> after(frame->pixels, frame->pixels + 320 * 240);
    morph_wipe_step(frame.get(), w, 100);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), frame->pixels));
}

// ---- loading ---------------------------------------------------------------------------------------

namespace {

// The part's files, small and valid: a background with a key window on the right, one-colour textures, an
// inked glyph file, an octahedron at both ends of the morph, the twister skin.
struct morph_files {
    int bg_w = 320, bg_h = 240, roto = 256, env_w = 256, pic_h = 20, glyph_bytes = 0, twist_rows = 128;
    int vertices2 = 6;
    std::string missing;
};

struct load_case {
    const char* name;
    std::function<void(morph_files&)> change;
    int result;
    bool runs;  // the whole part then plays
};
void PrintTo(const load_case& c, std::ostream* os) { *os << c.name; }

bytes octahedron(int vertices)
{
    std::vector<float> xyz = {1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0.5f, 0.5f, 0.5f};
    xyz.resize(static_cast<size_t>(vertices) * 3);
    std::vector<v3o_face> faces;
    const uint32_t tris[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    for (auto& t : tris)
        if (t[0] < static_cast<uint32_t>(vertices) && t[1] < static_cast<uint32_t>(vertices) &&
            t[2] < static_cast<uint32_t>(vertices))
            faces.push_back({4, 0, {t[0], t[2], t[1]}, {}});
    return v3o_bytes("shape", {{"m", 0, {1, 2, 3}, 0}}, xyz, faces);
}

bytes solid_tga(int w, int h, uint32_t colour, bool key_window)
{
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, colour);
    if (key_window)
        for (int y = 0; y < h; ++y)
            for (int x = w / 2 + 20; x < w - 10; ++x) px[static_cast<size_t>(y) * w + x] = 91;
    return tga_bytes(w, h, px.data(), 24, 2);
}

void write_files(const std::string& dir, const morph_files& f)
{
    auto put = [&](const std::string& name, const bytes& data) {
        if (name != f.missing) fixture_file(dir, name, data);
    };
    put("LILPIC_B.TGA", solid_tga(30, f.pic_h, 0x00FF00FE, false));
    put("BGPIC2.TGA", solid_tga(f.bg_w, f.bg_h, 0x00405060, true));
    put("GBSCALE.TGA", solid_tga(f.roto, f.roto, 0x00406080, false));
    put("ENVMAP.TGA", solid_tga(f.env_w, 256, 0x00C0C0C0, false));
    put("GRTTXT.SCX", bytes(static_cast<size_t>(morph_glyph_bytes_needed() + f.glyph_bytes), 1));
    put("OBJ_1.V3O", octahedron(6));
    put("OBJ_2.V3O", octahedron(f.vertices2));
    put("TWISTTEX.32B", bytes(static_cast<size_t>(f.twist_rows) * 256 * 4, 0x80));
}

class MorphLoading : public plain_files_test<::testing::TestWithParam<load_case>> {
protected:
    void SetUp() override
    {
        plain_files_test<::testing::TestWithParam<load_case>>::SetUp();
        beat_ms = 384;
        if (!sin_table) {
            ASSERT_EQ(build_sin_table(), 1);
        }
    }
};

} // namespace

// Only what the frame would read outside of is refused while loading (larger pictures are read in part, the
// bouncing picture is clipped); a short twister skin only drops the twister. Whatever loads then plays the
// whole part, through the wipe into the finale.
TEST_P(MorphLoading, RefusesWhatFramesCannotRead)
{
    const load_case& c = GetParam();
    morph_files files;
    c.change(files);
    std::string dir = fixture_dir();
    write_files(dir, files);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(morph_init(), c.result);
    if (!c.runs) return;
    picture frame = make(320, 240);
    const int32_t origin = 100000;
    for (int ms = 0; ms <= 24000; ms += 50) {
        clock_ms = origin + ms;
        morph_frame(frame.get());
    }
    // The finale: the rotozoom's one colour everywhere, without green in the band (the picture there is
    // red 254 / 255, so its pixels are told apart by red).
    EXPECT_EQ(frame->pixels[0], 0x00406080u);
    EXPECT_EQ(frame->pixels[239 * 320 + 319], 0x00406080u);
    EXPECT_EQ(frame->pixels[61 * 320 + 5], 0x00400080u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MorphLoading,
    ::testing::Values(
        load_case{"valid", [](morph_files&) {}, 1, true},
        load_case{"short_twister_skin", [](morph_files& f) { f.twist_rows = 127; }, 1, true},
        load_case{"missing_twister_skin", [](morph_files& f) { f.missing = "TWISTTEX.32B"; }, 1, true},
        load_case{"picture_taller_than_the_band", [](morph_files& f) { f.pic_h = 200; }, 1, true},
        load_case{"background_320x200", [](morph_files& f) { f.bg_h = 200; }, 0, false},
        load_case{"background_320x239", [](morph_files& f) { f.bg_h = 239; }, 0, false},
        // Enough pixels, too few rows: the zoom reads row 239 at the picture's own width.
        load_case{"background_330x239", [](morph_files& f) { f.bg_w = 330, f.bg_h = 239; }, 0, false},
        load_case{"background_330x240", [](morph_files& f) { f.bg_w = 330; }, 1, true},
        load_case{"background_300x256", [](morph_files& f) { f.bg_w = 300, f.bg_h = 256; }, 1, true},
        load_case{"background_256x300", [](morph_files& f) { f.bg_w = 256, f.bg_h = 300; }, 1, true},
        load_case{"rotozoom_128", [](morph_files& f) { f.roto = 128; }, 0, false},
        load_case{"rotozoom_300", [](morph_files& f) { f.roto = 300; }, 1, true},
        load_case{"envmap_255_wide", [](morph_files& f) { f.env_w = 255; }, 0, false},
        load_case{"envmap_257_wide", [](morph_files& f) { f.env_w = 257; }, 1, true},
        load_case{"glyphs_one_byte_short", [](morph_files& f) { f.glyph_bytes = -1; }, 0, false},
        load_case{"second_shape_has_more_vertices", [](morph_files& f) { f.vertices2 = 7; }, 1, true},
        load_case{"second_shape_has_fewer_vertices", [](morph_files& f) { f.vertices2 = 5; }, 0, false},
        load_case{"missing_mesh", [](morph_files& f) { f.missing = "OBJ_2.V3O"; }, 0, false},
        load_case{"missing_glyphs", [](morph_files& f) { f.missing = "GRTTXT.SCX"; }, 0, false}),
    [](const ::testing::TestParamInfo<load_case>& info) { return std::string(info.param.name); });

namespace {

class MorphTimeline : public plain_files_test<> {
protected:
    void SetUp() override
    {
        plain_files_test<>::SetUp();
        beat_ms = 384;
        if (!sin_table) {
            ASSERT_EQ(build_sin_table(), 1);
        }
    }
};

} // namespace

// The part's phases on a clock of 16 ms frames that passes 2^31 on the way (a background with a key window
// at columns 180-309, solid textures, glyphs all ink, a white twister skin of 0x80):
// - the intro zooms the background's rectangle out, and runs while trunc(beats x 10) <= 32: the text first
//   shows in the frame after 3.3 beats;
// - text lines change when more than 2.5 beats passed since the last change (line 0 and 1 the same);
// - the twister shows 50 rows a beat, drawn from the value of the frame before;
// - after the last line the fan wipe runs 6.4 beats, then the band loses its green at 50 rows a beat;
// - once the band is whole the picture bounces in from x = 330 at 20 a beat, its top 134 - |60 sin|.
TEST_F(MorphTimeline, PhasesFollowTheClock)
{
    morph_files files;
    std::string dir = fixture_dir();
    write_files(dir, files);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(morph_init(), 1);
    picture frame = make(320, 240);
    auto px = [&](int x, int y) { return frame->pixels[y * 320 + x]; };
    auto text_width = [&] {
        int n = 0;
        while (2 + n < 320 && px(2 + n, 2) == 0x00FFFFFFu) ++n;
        return n;
    };
    constexpr uint32_t ROTO = 0x00406080, BACKGROUND = 0x00405060, NO_GREEN = 0x00400080, PICTURE = 0x00FF00FE;
    auto twister_in_row = [&](int y) {
        for (int x = 180; x < 310; ++x)
            if (px(x, y) != ROTO && px(x, y) != BACKGROUND) return true;
        return false;
    };
    const int widths[MORPH_TEXT_LINES] = {85, 85, 38, 61, 57, 104, 57, 57, 29, 35, 54, 0};
    const int M = 1296;               // the first frame of the main phase: 1280 ms is 3.33 beats
    const int TD = M + 12 * 976;      // text done: 12 line changes, each at the first frame past 960 ms
    const int F = TD + 2480;          // the wipe is done (first frame past 6.4 beats, plus one), the finale begins
    const int B = F + 944;            // the band is whole (first frame past 2.4 beats, plus one): the bounce latch
    const uint32_t origin = 0x7FFFC000u;
    for (int ms = 0; ms <= B + 400; ms += 16) {
        clock_ms = static_cast<int32_t>(origin + static_cast<uint32_t>(ms));
        morph_frame(frame.get());
        // The zoom spreads source columns x0..x1 of the previous frame's rectangle over the screen: the key
        // window (source column 180 on, the rotozoom's colour) starts at screen column 297 when x1 = 10 +
        // 9.6875 x 19, at 186 when x1 = 10 + 9.6875 x 31.
        if (ms == 768 || ms == 1216) {
            const int first = ms == 768 ? 297 : 186;
            EXPECT_EQ(px(first - 1, 120), BACKGROUND) << ms;
            EXPECT_EQ(px(first, 120), ROTO) << ms;
        }
        if (ms < M) {
            ASSERT_EQ(text_width(), 0) << ms;
        } else if (ms <= TD) {
            // Line k is drawn from the frame after M + 976 k.
            const int line = ms == M ? 0 : std::min((ms - M - 16) / 976, 11);
            ASSERT_EQ(text_width(), widths[line]) << ms;
        }
        if (ms == M + 400) {  // 50 rows: the value of the frame one beat in
            EXPECT_TRUE(twister_in_row(0));
            EXPECT_TRUE(twister_in_row(49));
            EXPECT_FALSE(twister_in_row(50));
        }
        if (ms == F) {  // still the key mode: the corner is no window
            EXPECT_EQ(px(319, 0), BACKGROUND);
        }
        if (ms == F + 16) {    // half resolution everywhere
            EXPECT_EQ(px(319, 0), ROTO);
        }
        if (ms == F + 400) {  // 50 rows without green from row 60
            EXPECT_EQ(px(319, 59), ROTO);
            EXPECT_EQ(px(319, 60), NO_GREEN);
            EXPECT_EQ(px(319, 109), NO_GREEN);
            EXPECT_EQ(px(319, 110), ROTO);
        }
        if (ms == B) {  // 120 rows
            EXPECT_EQ(px(319, 179), NO_GREEN);
        }
        if (ms == B + 400) {  // one beat in: x = 310, phase 20, top row 134 - trunc(60 sin(20 x 2pi/128)) = 85
            EXPECT_EQ(px(310, 85), PICTURE);
            EXPECT_EQ(px(319, 104), PICTURE);
            EXPECT_EQ(px(309, 85), NO_GREEN);
            EXPECT_EQ(px(310, 84), NO_GREEN);
            EXPECT_EQ(px(310, 105), NO_GREEN);
        }
    }
}
