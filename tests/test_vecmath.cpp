#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/vecmath.h"

namespace {
class VecMath : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(build_sin_table(), 1); }
};
}  // namespace

TEST_F(VecMath, SineTable)
{
    EXPECT_EQ(sin_table[0], 0.0f);
    EXPECT_EQ(sin_table[4096], 1.0f);
    EXPECT_EQ(sin_table[20479], static_cast<float>(std::sin(20479 * 0.0003834951969714103L)));
    for (int a : {0, 1000, 8192, 16383}) EXPECT_NEAR(sin_table[a + 4096], std::cos(a * 2 * M_PI / 16384), 1e-6) << a;
}

TEST_F(VecMath, Rotations)
{
    vec3 v = mat3_mul_vec(mat3_rot_z(4096), {1, 0, 0});
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_FLOAT_EQ(v.y, -1);
    EXPECT_EQ(v.z, 0);
    mat3 id = mat3_rotation(0, 0, 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(id.m[i], i % 4 == 0 ? 1.0f : 0.0f);
    // rotation(ax, ay, az) turns about z first: (1,0,0) about z by 90 degrees, then about x by 90 degrees.
    vec3 w = mat3_mul_vec(mat3_rotation(4096, 0, 4096), {1, 0, 0});
    EXPECT_NEAR(w.x, 0, 1e-6);
    EXPECT_NEAR(w.y, 0, 1e-6);
    EXPECT_NEAR(w.z, 1, 1e-6);
    vec3 c = vec3_cross({0, 1, 0}, {1, 0, 0});
    EXPECT_EQ(c.z, -1);
    vec3 n{3, 0, 4};
    vec3_normalize(n);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    vec3 p{10, 20, 50};
    project_point(p, 0, 0, 50, 200);  // z becomes 100: f = 200 / 100
    EXPECT_EQ(p.z, 100);
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 40);
}

TEST_F(VecMath, FadeTable)
{
    uint8_t* t = build_fade_table(255, 16);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(t[i], 16) << i;
        ASSERT_EQ(t[32 * 256 + i], i) << i;
    }
    EXPECT_EQ(t[63 * 256 + 0], 247);
    EXPECT_EQ(t[63 * 256 + 255], 255);
}

TEST_F(VecMath, Crossfade)
{
    struct {
        float x;
        uint32_t expected;
    } cases[] = {{0.25f, 125}, {0.0f, 100}, {1.0f, 200}, {0.5f, 150}};
    for (auto& c : cases) {
        uint32_t a = 0xAAC8C8C8, b = 0x00646464, dst = 0x77000000;  // 200s and 100s
        crossfade_pixels(&dst, &a, &b, c.x, 1);
        EXPECT_EQ(dst, 0x77000000u | c.expected * 0x010101u) << c.x;
    }
}

TEST_F(VecMath, SpriteClipsAtTheEdges)
{
    std::vector<uint32_t> sprite(64);
    for (int i = 0; i < 64; ++i) sprite[i] = static_cast<uint32_t>(i);  // red = row * 8 + column
    std::vector<uint32_t> frame(320 * 240, 0);
    draw_sprite_add(frame.data(), sprite.data(), 8, 8, 0, 0, 1.0f);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(frame[y * 320 + x], x < 4 && y < 4 ? static_cast<uint32_t>((y + 4) * 8 + x + 4) : 0u) << x << "," << y;
    std::vector<uint32_t> untouched(320 * 240, 0);
    draw_sprite_add(untouched.data(), sprite.data(), 8, 8, 400, 100, 1.0f);
    EXPECT_EQ(untouched, std::vector<uint32_t>(320 * 240, 0));
    // Saturation at 255 per byte, the fourth byte kept; half a texel per pixel doubles the size.
    uint32_t bright[4] = {0x00C0C0C0, 0x00C0C0C0, 0x00C0C0C0, 0x00C0C0C0};
    std::vector<uint32_t> f2(320 * 240, 0xAB808080);
    draw_sprite_add(f2.data(), bright, 2, 2, 160, 120, 0.5f);
    EXPECT_EQ(f2[118 * 320 + 158], 0xABFFFFFFu);
    EXPECT_EQ(f2[121 * 320 + 161], 0xABFFFFFFu);
    EXPECT_EQ(f2[122 * 320 + 162], 0xAB808080u);
    // At the right and bottom edges the sprite is cut by the screen.
    std::vector<uint32_t> f3(320 * 240, 0);
    draw_sprite_add(f3.data(), sprite.data(), 8, 8, 318, 238, 1.0f);
    EXPECT_EQ(f3[239 * 320 + 319], static_cast<uint32_t>(5 * 8 + 5));
}

TEST_F(VecMath, BlurEdges)
{
    uint32_t src[4] = {100, 50, 20, 40};  // red only
    uint32_t dst[320 * 1];
    blur_rows(dst, src, 2, 4, 1);
    EXPECT_EQ(dst[0], 75u);
    EXPECT_EQ(dst[1], 35u);
    EXPECT_EQ(dst[2], 30u);
    EXPECT_EQ(dst[3], 20u);  // the last column: p[last] / 2
    blur_rows_scaled(dst, src, 2, 4, 1, 2.0f);
    EXPECT_EQ(dst[0], 150u);
    uint32_t copy[320];
    uint32_t tagged[2] = {0xFF010203, 0x00040506};
    blur_rows(copy, tagged, 0, 2, 1);  // n = 0 copies unchanged
    EXPECT_EQ(copy[0], 0xFF010203u);
    // A window wider than the row stays inside it.
    blur_rows(dst, src, 50, 4, 1);
    EXPECT_EQ(dst[0], static_cast<uint32_t>(210 / 50));
}

// A white row blurred over n pixels: the full window sums 255 * n, times the 32-bit float 1/n just below
// 1/n, which truncates to 254 when the product is not rounded to float first.
TEST_F(VecMath, BlurOfWhiteIsTruncatedNotRounded)
{
    std::vector<uint32_t> white(320, 0xFFFFFF), dst(320);
    for (int n : {50, 58, 62, 100}) {
        blur_rows(dst.data(), white.data(), n, 320, 1);
        EXPECT_EQ(dst[160], 0xFEFEFEu) << "n = " << n;
    }
}
