#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "common/marks.h"
#include "fixtures.h"
#include "image/tga.h"
#include "io/io.h"
#include "math/random.h"
#include "math/vecmath.h"
#include "parts/dist_internal.h"
#include "parts/particle_internal.h"
#include "parts/raytracer_internal.h"
#include "raytrace/rrm.h"
#include "raytrace/tracer.h"
#include "parts/part.h"
#include "common/showtime.h"
#include "common/sync.h"

namespace {

// The show's archive mounted as the program does it, and the parts of the first two loading steps made.
class Parts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        mount_show_archive();
        beat_ms = 384;
        spare_frame = pixmap_create(320, 240, PIXMAP_CLEAR);
        ASSERT_EQ(build_sin_table(), 1);
        demo_srand(1);
        ASSERT_EQ(particle_init(), 1);
        ASSERT_EQ(dist_init(), 1);
        ASSERT_EQ(raytracer_init(), 1);
    }
};

} // namespace

// Every lit pixel of the emblem becomes a particle: the first one starts at the first three numbers of the
// shared generator, and the first and last particles end, after 233 steps, at the first and last lit pixels.
TEST_F(Parts, ParticlesStartFromTheRandomSequence)
{
    pixmap* source = tga_load("PIC_B32.TGA");
    ASSERT_NE(source, nullptr);
    int w = source->width, h = source->height, lit = 0, first = -1, last = -1;
    for (int i = 0; i < w * h; ++i) {
        uint32_t p = source->pixels[i];
        if ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) == 0) continue;
        if (first < 0) first = i;
        last = i;
        ++lit;
    }
    pixmap_release(source);
    ASSERT_EQ(particle_count(), lit);
    EXPECT_GE(lit, 1500);
    EXPECT_LE(lit, 2500);

    // An independent copy of the generator: state 1, * 214013 + 2531011, bits 16-30.
    uint32_t state = 1;
    auto next = [&] {
        state = state * 214013u + 2531011u;
        return static_cast<float>((state >> 16) & 0x7FFF) * (1.0f / 32767.0f) * 256 - 128;
    };
    const vec3& s0 = particle_starts()[0];
    EXPECT_EQ(s0.x, next());
    EXPECT_EQ(s0.y, next());
    EXPECT_EQ(s0.z, next());
    for (auto [particle, pixel] : {std::pair{0, first}, std::pair{lit - 1, last}}) {
        const vec3 &s = particle_starts()[particle], &v = particle_velocities()[particle];
        EXPECT_NEAR(s.x + 233 * v.x, -(pixel % w - w * 0.5f), 1e-3) << "particle " << particle;
        EXPECT_NEAR(s.y + 233 * v.y, -(pixel / w - h * 0.5f), 1e-3) << "particle " << particle;
        EXPECT_NEAR(s.z + 233 * v.z, 0, 1e-3) << "particle " << particle;
    }
}

TEST_F(Parts, BobsClipAndSaturate)
{
    pixmap* bob = pixmap_create(24, 2, PIXMAP_CLEAR);
    for (int i = 0; i < 48; ++i) bob->pixels[i] = 31;
    std::vector<int32_t> light(320 * 240, 0);
    particle_bob_add(light.data(), bob, 299, 238);
    int columns = 0;
    for (int x = 0; x < 320; ++x) columns += light[238 * 320 + x] != 0;
    EXPECT_EQ(columns, 20);  // 21 columns fit, the bob's last one is never drawn
    EXPECT_EQ(light[239 * 320 + 299], 31);
    std::vector<int32_t> full(320 * 240, 50);
    particle_bob_add(full.data(), bob, 10, 10);
    EXPECT_EQ(full[10 * 320 + 10], 63);
}

TEST_F(Parts, LightsPulseSwellAndFlood)
{
    sync_clear();
    clock_ms = 10000;
    EXPECT_EQ(particle_light_step(), 1.0f);
    sync_callback(4, 0, 0);
    clock_ms = 10100;
    EXPECT_FLOAT_EQ(particle_light_step(), 100 / 307.2f * 0.6f + 0.4f);
    clock_ms = 10400;
    EXPECT_EQ(particle_light_step(), 1.0f);
    sync_callback(5, 0, 0);
    clock_ms = 10600;
    EXPECT_FLOAT_EQ(particle_light_step(), 0.609375f);
    clock_ms = 11000;
    EXPECT_EQ(particle_light_step(), 0.0001f);
    clock_ms = 20000;  // long after the swell: the flood holds
    EXPECT_EQ(particle_light_step(), 0.0001f);
}

TEST_F(Parts, GridRules)
{
    std::vector<int32_t> a(GRID_WORDS), b(GRID_WORDS), out(GRID_WORDS);
    for (int i = 0; i < GRID_WORDS; ++i) {
        a[static_cast<size_t>(i)] = static_cast<int32_t>(0x9E3779B9u * static_cast<uint32_t>(i + 1));
        b[static_cast<size_t>(i)] = static_cast<int32_t>(0x85EBCA6Bu * static_cast<uint32_t>(i + 7));
    }
    blend_grids(a.data(), b.data(), 0.0f, out.data());
    for (int i = 0; i < GRID_WORDS; ++i) ASSERT_EQ(static_cast<uint32_t>(out[i]), static_cast<uint32_t>(b[i]) & 0xFFFF0000u);
    blend_grids(a.data(), b.data(), 1.0f, out.data());
    for (int i = 0; i < GRID_WORDS; ++i) ASSERT_EQ(static_cast<uint32_t>(out[i]), static_cast<uint32_t>(a[i]) & 0xFFFF0000u);

    struct {
        float in, out;
    } angles[] = {{16384.5f, 0}, {-10, 16374}, {2816, 2816}, {0, 0}, {-40000, 9152}};
    for (auto& c : angles) EXPECT_EQ(dist_angle(c.in), c.out) << c.in;

    EXPECT_EQ(dist_title_blur(-3), 2);
    EXPECT_EQ(dist_title_blur(0), 2);
    EXPECT_EQ(dist_title_blur(14), 30);

    // Darkness 0 keeps 0.7875 of a channel, 63 or more gives black; the texel's fourth byte is kept.
    const uint8_t* shade = dist_shade();
    EXPECT_EQ(shade[200 * 64 + 0], 157);
    EXPECT_EQ(shade[200 * 64 + 63], 0);
    pixmap* texture = pixmap_create(256, 256, 0);
    for (int i = 0; i < 256 * 256; ++i) texture->pixels[i] = 0xAAC8C8C8;
    pixmap* frame = pixmap_create(320, 240, PIXMAP_CLEAR);
    std::vector<int32_t> grid(GRID_WORDS);
    for (int r = 0; r < GRID_ROWS; ++r)
        for (int c = 0; c < GRID_COLS; ++c) {
            int32_t* p = grid.data() + (r * GRID_COLS + c) * 3;
            p[0] = c * 8 << 16;
            p[1] = r * 8 << 16;
            p[2] = c < 20 ? 0 : 64 << 16;
        }
    draw_grid(frame, texture, grid.data());
    EXPECT_EQ(frame->pixels[5 * 320 + 10], 0xAA9D9D9Du);
    EXPECT_EQ(frame->pixels[5 * 320 + 300], 0xAA000000u);
}

// Numbers a damaged d_mark.sp or light track can hold (the tokenizer reads "nan", "inf" and 1e30): the
// title's blur length stays a positive int, so the blur never reads before the title; light positions stay
// defined and far off the screen.
TEST_F(Parts, NonFiniteSplineValuesStayInRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct {
        float sharpness;
        int least, most;
    } blurs[] = {{std::nanf(""), 2, 2}, {inf, 2, 1 << 25}, {-inf, 2, 2}, {1.07e9f, 2, 1 << 25}, {1e30f, 2, 1 << 25}};
    pixmap* title = pixmap_create(320, 4, 0);
    for (int i = 0; i < 320 * 4; ++i) title->pixels[i] = 0xFFFFFF;
    std::vector<uint32_t> out(320 * 4, 0x12345678);
    for (auto& c : blurs) {
        int n = dist_title_blur(c.sharpness);
        EXPECT_GE(n, c.least) << c.sharpness;
        EXPECT_LE(n, c.most) << c.sharpness;
        blur_rows_scaled(out.data(), title->pixels, n, 320, 4, 1.0f);
        if (c.most > 2) {
            EXPECT_EQ(out[2 * 320 + 100], 0u) << c.sharpness;  // a blur that long leaves nothing of the title
        }
    }
    pixmap_release(title);

    struct {
        float value;
        int position;
    } positions[] = {{std::nanf(""), 0}, {inf, 1 << 20}, {-inf, -(1 << 20)}, {3e9f, 1 << 20}, {-3e9f, -(1 << 20)},
                     {159.9f, 159}, {-0.5f, 0}, {-12.7f, -12}};
    pixmap* frame = pixmap_create(320, 240, PIXMAP_CLEAR);
    pixmap* sprite = pixmap_create(64, 64, 0);
    for (int i = 0; i < 64 * 64; ++i) sprite->pixels[i] = 0x010101;
    for (auto& c : positions) {
        EXPECT_EQ(sprite_position(c.value), c.position) << c.value;
        draw_sprite_add(frame->pixels, sprite->pixels, 64, 64, sprite_position(c.value), sprite_position(c.value), 0.07f);
    }
    pixmap_release(sprite);
    pixmap_release(frame);
}

// Where both wave weights vanish the distortion is the plain texture, one texel per pixel.
TEST_F(Parts, UndistortedGridPoint)
{
    std::vector<int32_t> g(GRID_WORDS);
    clock_ms = 50000;
    build_dist_grid(g.data(), 10, 10, 10, 10);  // the first call: T = 0; both centres on point (10, 10)
    const int32_t* p = g.data() + (10 * GRID_COLS + 10) * 3;
    EXPECT_EQ(p[0], 80 << 16);
    EXPECT_EQ(p[1], 80 << 16);
    EXPECT_EQ(p[2], 0);
}

// The raytracer's first frame: the bands start at picture rows 0 (top, from column 80) and 40 (bottom), the
// inset shows the traced image. Every mark 4 not yet taken switches the caption, the particle part's last
// pulse on the first frame included (so the first frame shows the second caption), and two bring it back.
TEST_F(Parts, RaytracerFirstFrameAndCaptions)
{
    raytracer_release();
    ASSERT_EQ(raytracer_init(), 1);
    sync_clear();
    sync_callback(MARK_ACCENT, 0, 0);  // a light pulse of the particle part, long before
    pixmap* frame = pixmap_create(320, 240, PIXMAP_CLEAR);
    pixmap* strip = tga_load("SHITTY.TGA");
    ASSERT_NE(strip, nullptr);
    clock_ms = 3000000;
    raytracer_frame(frame);
    EXPECT_EQ(std::memcmp(frame->pixels + 80, strip->pixels + 80, 240 * 4), 0);
    EXPECT_EQ(std::memcmp(frame->pixels + 200 * 320, strip->pixels + 40 * 320, 320 * 4), 0);
    // Block (j, i) of the enlargement ends 7/8 of the way to sample (j, i) of the inset.
    for (int j : {0, 20, 39})
        for (int i : {1, 40, 79}) {
            uint32_t inset = frame->pixels[j * 320 + i], block = frame->pixels[(40 + 4 * j) * 320 + 4 * i + 3];
            uint32_t before = frame->pixels[j * 320 + i - 1];
            for (int shift = 0; shift < 24; shift += 8) {
                int u = (inset >> shift) & 0xFF, p = (before >> shift) & 0xFF, b = (block >> shift) & 0xFF;
                EXPECT_NEAR(b, p + (u - p) * 7 / 8.0, 1.0) << j << "," << i;
            }
        }
    EXPECT_EQ(raytracer_logo_choice(), 0);
    for (int expected : {1, 0}) {
        sync_callback(MARK_ACCENT, 0, 0);
        clock_ms += 16;
        raytracer_frame(frame);
        EXPECT_EQ(raytracer_logo_choice(), expected);
    }
    pixmap_release(strip);
    pixmap_release(frame);
}

// Over several frames, from a clock just below 2^31 across the counter's sign: each frame shows the scene
// at 0.9 track units per beat of the time the previous frame ended with (0 on the first two), and its bands
// from picture row trunc(fmod(beats x 5, height)) on (40 rows further down below).
TEST_F(Parts, RaytracerSceneTimeAndBandsFollowThePreviousFrame)
{
    raytracer_release();
    ASSERT_EQ(raytracer_init(), 1);
    sync_clear();
    rrm_scene* own = rrm_load("MY_SCENE.RRM");
    pixmap* strip = tga_load("SHITTY.TGA");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(strip, nullptr);
    const rt_matrix identity = rt_euler(0, 0, 0);
    pixmap* frame = pixmap_create(320, 240, PIXMAP_CLEAR);
    std::vector<uint32_t> traced(RT_IMAGE_W * RT_IMAGE_H);
    const uint32_t origin = 0x7FFFFE00u;
    double previous_beats = 0;
    for (int ms : {0, 0, 1000, 2500, 9999}) {
        clock_ms = static_cast<int32_t>(origin + static_cast<uint32_t>(ms));
        raytracer_frame(frame);
        rt_camera_turn(own->camera, identity);
        rt_animate(own, static_cast<float>(previous_beats * 0.9));
        rt_render(own->camera, own, traced.data(), traced.size());
        for (int y = 0; y < RT_IMAGE_H; ++y)
            ASSERT_EQ(std::memcmp(frame->pixels + y * 320, traced.data() + y * RT_IMAGE_W, RT_IMAGE_W * 4), 0)
                << ms << " ms, inset row " << y;
        const int h = strip->height;
        const int top = static_cast<int>(std::fmod(previous_beats * 5.0, h)), bottom = (top + 40) % h;
        EXPECT_EQ(std::memcmp(frame->pixels + 80, strip->pixels + top * 320 + 80, 240 * 4), 0) << ms << " ms";
        EXPECT_EQ(std::memcmp(frame->pixels + 200 * 320, strip->pixels + bottom * 320, 320 * 4), 0) << ms << " ms";
        previous_beats = ms / 384.0;
    }
    pixmap_release(frame);
    pixmap_release(strip);
    rrm_release(own);
}
