// The dist part on the clock, from its own small files: the grids from their formulas, the background's
// phases, the title's zoom, blur and fade, and the lights on their paths with their pulse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/showtime.h"
#include "common/sync.h"
#include "fixtures.h"
#include "image/tga.h"
#include "io/io.h"
#include "math/spline.h"
#include "math/vecmath.h"
#include "parts/dist_internal.h"
#include "parts/part.h"

namespace {

using picture = std::unique_ptr<pixmap, decltype(&pixmap_release)>;
picture make(int w, int h) { return picture(pixmap_create(w, h, PIXMAP_CLEAR), pixmap_release); }
using track = std::unique_ptr<spline_track, decltype(&spline_release)>;

constexpr uint32_t SENTINEL = 0x00123456;
constexpr int TITLE_H = 16;

std::vector<uint32_t> filled(int w, int h, uint32_t v) { return std::vector<uint32_t>(static_cast<size_t>(w) * h, v); }
// A w x h sprite whose pixel (x, y) is `base` + x + 2y in the channels of `channels` (0x0000FF red,
// 0x00FF00 green, 0x00FFFF both).
std::vector<uint32_t> sprite(int w, int h, uint32_t base, uint32_t channels)
{
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = (base + x + 2 * y) * 0x010101u & channels;
    return px;
}

// Two-channel tracks of two keys, ten time units apart.
std::string path(float x0, float y0, float x1, float y1) { return sp_text(2, {{0, 0, 0, 0, {x0, y0}}, {10, 0, 0, 0, {x1, y1}}}); }

// The part's files, and the particle part's (it loads the second light), in a fresh working folder.
// background: the texture holds (u, v) in (red, green) and the title and lights are black; otherwise the
// texture is black, the title a blue step (black left of column 160) with its rows brighter downwards,
// and the lights small ramps: light 1 red, light 2 green, light 3 red and green.
class Dist : public plain_files_test<> {
protected:
    void SetUp() override
    {
        plain_files_test<>::SetUp();
        beat_ms = 384;
        if (!spare_frame) spare_frame = pixmap_create(320, 240, PIXMAP_CLEAR);
        if (!sin_table) {
            ASSERT_EQ(build_sin_table(), 1);
        }
        sync_clear();
    }
    void TearDown() override
    {
        dist_release();
        particle_release();
        sync_clear();
        plain_files_test<>::TearDown();
    }
    void load(bool background)
    {
        std::string dir = fixture_dir();
        auto tga = [&](const char* name, int w, int h, const std::vector<uint32_t>& px) {
            fixture_file(dir, name, tga_bytes(w, h, px.data(), 24, 2));
        };
        auto sp = [&](const char* name, const std::string& text) { fixture_file(dir, name, as_bytes(text)); };
        for (const char* name : {"S_LIGHT1.SP", "S_LIGHT2.SP", "S_LIGHT3.SP"}) sp(name, path(0, 0, 1, 1));
        for (const char* name : {"PIC_F.TGA", "PIC_H2.TGA", "VESKO.TGA", "PIC_B32.TGA", "BOB1.TGA", "BOB2.TGA", "BOB3.TGA",
                                 "BOB4.TGA", "BOB5.TGA", "BOB6.TGA"})
            tga(name, 2, 2, filled(2, 2, 0x00010101));
        tga("BGPIC.TGA", 320, 240, filled(320, 240, 0));

        const uint32_t lit = background ? 0 : 0xFFFFFF;
        tga("RED.TGA", 8, 6, sprite(8, 6, 20, 0x0000FF & lit));
        tga("PIC_G.TGA", 6, 8, sprite(6, 8, 30, 0x00FF00 & lit));
        tga("BLA.TGA", 10, 4, sprite(10, 4, 10, 0x00FFFF & lit));
        std::vector<uint32_t> metal(256 * 256), title(320 * TITLE_H);
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u) metal[static_cast<size_t>(v) * 256 + u] = background ? static_cast<uint32_t>(u | v << 8) : 0;
        for (int y = 0; y < TITLE_H; ++y)
            for (int x = 0; x < 320; ++x) title[static_cast<size_t>(y) * 320 + x] = x < 160 ? 0 : static_cast<uint32_t>(100 + 8 * y) << 16 & lit;
        tga("METAL.TGA", 256, 256, metal);
        tga("VELMORA.TGA", 320, TITLE_H, title);
        sp("d_light1.sp", path(60, 60, 100, 80));
        sp("d_light2.sp", path(160, 200, 200, 190));
        sp("d_light3.sp", path(260, 60, 220, 100));
        sp("dist1.sp", path(40, 40, 200, 120));
        sp("dist2.sp", path(280, 200, 100, 60));
        sp("d_mark.sp", sp_text(1, {{0, 0, 0, 0, {30}}, {10, 0, 0, 0, {4}}, {15, 0, 0, 0, {-3}}, {20, 0, 0, 0, {-3}}}));
        sp("d_pos.sp", path(0, 0, 30, -20));
        sp("d_angle.sp", path(120, 90, 300, 150));
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(particle_init(), 1);
        ASSERT_EQ(dist_init(), 1);
    }
    // A track of the folder, evaluated at time t; its channel c.
    static float eval(const char* name, float t, int c)
    {
        track tr(spline_load(name), spline_release);
        if (!tr) return NAN;
        spline_eval(tr.get(), t);
        return tr->value[c];
    }
};

// An angle folded into the table: 16384 and above give 0, negative ones wrap once.
float fold(float a) { return a >= 16384 ? 0 : a < 0 ? a + 16384 : a; }

} // namespace

// The grids against their formulas. The ripple at T beats since its first call: two waves of wave number
// 1/7 and amplitudes 1/3 and 1/4 (the second four times as fast), and the darkening wave 1.5 sin((d - T)/6)
// about the midpoint. The plane seen straight ahead: rays through the corners (-80, -50, 64) .. (80, 50, 64),
// 1/62 of the width a column and 1/25 of the height a row, meeting y = +-20 at q = |20 / y|, with darkness
// 63 - 3 (64 - 512 q / 20) held to 0..63.
TEST_F(Dist, GridsFollowTheirFormulas)
{
    load(true);
    const double k7 = 0.1428571492433548;
    const float a = 5, b = 4, c = 30, d = 20;
    std::vector<int32_t> g(GRID_WORDS);
    for (int ms : {0, 3 * 384 + 100}) {
        clock_ms = 800000 + ms;
        build_dist_grid(g.data(), a, b, c, d);
        const double T = ms / 384.0, mx = (a + c) / 2.0, my = (b + d) / 2.0;
        for (int i : {0, 4, 17, 30})
            for (int j : {0, 5, 21, 40}) {
                const double w1 = std::sin((std::hypot(j - a, i - b) - T) * k7) / 3;
                const double w2 = std::sin((std::hypot(j - c, i - d) - 4 * T) * k7) * 0.25;
                const double u = 8 * (j + (j - a) * w1 + (j - c) * w2), v = 8 * (i + (i - b) * w1 + (i - d) * w2);
                const double l = 1.5 * std::sin((std::hypot(j - mx, i - my) - T) / 6) * ((j - mx) + (i - my));
                const int32_t* p = g.data() + (i * GRID_COLS + j) * 3;
                EXPECT_NEAR(p[0] / 65536.0, std::fabs(u), 1e-3) << ms << " ms, point " << i << "," << j;
                EXPECT_NEAR(p[1] / 65536.0, std::fabs(v), 1e-3) << ms << " ms, point " << i << "," << j;
                EXPECT_NEAR(p[2] / 65536.0, std::fabs(l), 1e-3) << ms << " ms, point " << i << "," << j;
            }
    }

    build_plane_grid(7, -3, 0, 0, 0, g.data());
    for (int r : {0, 10, 12, 13, 30})
        for (int col : {0, 20, 40}) {
            const double x = -80 + (col + 1) * 160 / 62.0, y = -50 + r * 4.0, q = std::fabs(20 / y);
            const double l = std::clamp(63 - 3 * (64 - q * 512 / 20), 0.0, 63.0);
            const int32_t* p = g.data() + (r * GRID_COLS + col) * 3;
            EXPECT_NEAR(p[0] / 65536.0, 7 + 5 * x * q, 0.01) << "row " << r << " column " << col;
            EXPECT_NEAR(p[1] / 65536.0, -3 + 4 * 64 * q, 0.01) << "row " << r << " column " << col;
            EXPECT_NEAR(p[2] / 65536.0, l, 0.01) << "row " << r << " column " << col;
        }
}

// The background by beats t since the part's first frame: the ripple with its centres from dist1.sp at
// 0.1 t and dist2.sp at 0.2 t (pixels over 8) up to 60; nothing drawn at exactly 60 and 80; the melt into
// the floor seen at 2816 with weight (t - 60) / 20 until 80; then the flight, from the first frame past 80,
// along d_pos.sp at 0.12 t2 (times -10) and d_angle.sp at 0.2 t2 about (159, 101), 40.96 and 54.61 a unit.
TEST_F(Dist, BackgroundPhasesOnTheClock)
{
    load(true);
    picture frame = make(320, 240), want = make(320, 240);
    picture metal(tga_load("METAL.TGA"), pixmap_release);
    ASSERT_TRUE(metal);
    std::vector<int32_t> ripple(GRID_WORDS), plane(GRID_WORDS), mix(GRID_WORDS);
    const int32_t start = 900000;
    int32_t flight = 0;
    for (int ms : {0, 5000, 23040, 24000, 29000, 30720, 31000, 34567, 40000}) {
        SCOPED_TRACE(ms);
        clock_ms = start + ms;
        mem_set32(frame->pixels, SENTINEL, 320 * 240);
        dist_frame(frame.get());
        const float t = static_cast<float>(ms) / 384.0f;
        build_dist_grid(ripple.data(), eval("dist1.sp", 0.1f * t, 0) * 0.125f, eval("dist1.sp", 0.1f * t, 1) * 0.125f,
                        eval("dist2.sp", 0.2f * t, 0) * 0.125f, eval("dist2.sp", 0.2f * t, 1) * 0.125f);
        mem_set32(want->pixels, SENTINEL, 320 * 240);
        if (t < 60) {
            draw_grid(want.get(), metal.get(), ripple.data());
        } else if (t > 60 && t < 80) {
            build_plane_grid(0, 0, 0, 2816, 0, plane.data());
            blend_grids(plane.data(), ripple.data(), (t - 60) * 0.05f, mix.data());
            draw_grid(want.get(), metal.get(), mix.data());
        } else if (t > 80) {
            if (!flight) flight = clock_ms;
            const float t2 = static_cast<float>(clock_ms - flight) / 384.0f;
            const float ax = fold((eval("d_angle.sp", 0.2f * t2, 0) - 159) * 40.96f);
            const float ay = fold((eval("d_angle.sp", 0.2f * t2, 1) - 101) * 54.61333333333334f + 2816);
            build_plane_grid(-10 * eval("d_pos.sp", 0.12f * t2, 0), -10 * eval("d_pos.sp", 0.12f * t2, 1), ax, ay, 0,
                             plane.data());
            draw_grid(want.get(), metal.get(), plane.data());
        }
        int differ = 0;
        for (int i = 0; i < 320 * 240; ++i) differ += (frame->pixels[i] & 0xFFFFFF) != (want->pixels[i] & 0xFFFFFF);
        EXPECT_EQ(differ, 0) << "t " << t;
        EXPECT_EQ(frame->pixels[0] == SENTINEL, t == 60 || t == 80) << "t " << t;
    }
}

// The title and the lights over a black background. The title's step grows from 0.1 to 1 over 10 beats
// (0.9 min(t / 10, 1) + 0.1), its blur is 2 (d_mark.sp at 0.4 t, negative as 0, + 1), its brightness
// falls from 1 at beat 45 to 0 at 55, and from 55 on it is gone. The lights follow their tracks at 0.2 t with
// the title's step; within 307 ms of a mark 3 they are (0.3 g + 0.7) of it and the whole title 0.1 g + 0.9,
// g the time since the mark over 307.2 ms.
TEST_F(Dist, TitleAndLightsOnTheClock)
{
    load(false);
    picture frame = make(320, 240), want = make(320, 240), blurred = make(320, 240);
    picture title(tga_load("VELMORA.TGA"), pixmap_release);
    picture lights[3] = {picture(tga_load("RED.TGA"), pixmap_release), picture(tga_load("PIC_G.TGA"), pixmap_release),
                         picture(tga_load("BLA.TGA"), pixmap_release)};
    ASSERT_TRUE(title && lights[0] && lights[1] && lights[2]);
    const char* paths[3] = {"d_light1.sp", "d_light2.sp", "d_light3.sp"};
    const int32_t start = 1000000;
    struct moment {
        int ms;
        int mark_ms;  // -1: no mark 3; else when it came
    };
    const moment moments[] = {{0, -1},     {1920, -1},   {3000, 2900},   {5000, -1},    {6000, 5800},
                              {6300, 5800}, {9000, -1},  {17664, 17500}, {19200, -1},   {21120, -1},
                              {21504, -1},  {27000, -1}};
    for (const moment& m : moments) {
        SCOPED_TRACE(m.ms);
        if (m.mark_ms >= 0) {
            clock_ms = start + m.mark_ms;
            sync_callback(3, 0, 0);
        }
        clock_ms = start + m.ms;
        mem_set32(frame->pixels, SENTINEL, 320 * 240);
        dist_frame(frame.get());

        const float t = static_cast<float>(m.ms) / 384.0f;
        const float f = 0.9f * std::min(0.1f * t, 1.0f) + 0.1f;
        float s_title = f, s_light = f;
        if (m.mark_ms >= 0 && m.ms - m.mark_ms < 307) {
            const float g = static_cast<float>(m.ms - m.mark_ms) / (384 * 0.8f);
            s_light = (0.3f * g + 0.7f) * f;
            if (s_title == 1.0f) s_title = 0.1f * g + 0.9f;
        }
        mem_set32(want->pixels, 0, 320 * 240);
        if (t < 55) {
            const float k = t > 45 ? (10 - (t - 45)) * 0.1f : 1.0f;
            const float sharp = std::max(eval("d_mark.sp", 0.4f * t, 0), 0.0f);
            blur_rows_scaled(blurred->pixels, title->pixels, static_cast<int>((sharp + 1) * 2), 320, TITLE_H, k);
            draw_sprite_add(want->pixels, blurred->pixels, 320, TITLE_H, 160, 120, s_title);
        }
        for (int i = 0; i < 3; ++i)
            draw_sprite_add(want->pixels, lights[i]->pixels, lights[i]->width, lights[i]->height,
                            static_cast<int>(eval(paths[i], 0.2f * t, 0)), static_cast<int>(eval(paths[i], 0.2f * t, 1)),
                            s_light);
        int differ = 0, lit = 0;
        for (int i = 0; i < 320 * 240; ++i) {
            differ += (frame->pixels[i] & 0xFFFFFF) != (want->pixels[i] & 0xFFFFFF);
            lit += (want->pixels[i] & 0xFFFFFF) != 0;
        }
        EXPECT_EQ(differ, 0) << "t " << t << ", title step " << s_title << ", light step " << s_light;
        EXPECT_GT(lit, 100) << "t " << t;
    }
}
