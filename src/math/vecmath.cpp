#include "math/vecmath.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "common/constants.h"
#include "common/memory.h"

float* sin_table = nullptr;

int build_sin_table()
{
    release_sin_table();
    float* t = static_cast<float*>(mem_get(20480 * sizeof(float)));
    if (!t) return 0;
    const double step = 0.0003834951969714103;  // 2*pi / 16384
    for (int i = 0; i < 20480; ++i) t[i] = static_cast<float>(std::sin(static_cast<long double>(i) * step));
    sin_table = t;
    return 1;
}

void release_sin_table()
{
    mem_release_if(sin_table);
    sin_table = nullptr;
}

namespace {

uint32_t float_bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float bits_float(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// a0*b0 + a1*b1 + a2*b2 summed left to right in extended precision, rounded to a float. Where long double
// is not the processor's own (WebAssembly: 128 bits in software, dozens of times slower) the sum is taken
// in double first: each product of two floats is exact there, so only the two additions round, by at
// most 2^-53 of their sizes each, and an extended sum (64 or more bits) errs by less still. When the
// double sum lies farther than both errors together from the midpoints to its float's neighbours, every
// one of these sums rounds to the same float, which is then the answer; only the rare sum closer to a
// midpoint than that is taken again in long double.
float dot3_extended(float a0, float b0, float a1, float b1, float a2, float b2)
{
    using ld = long double;
    if constexpr (std::numeric_limits<long double>::digits <= 64) {
        return static_cast<float>(ld(a0) * b0 + ld(a1) * b1 + ld(a2) * b2);
    } else {
        const double s = static_cast<double>(a0) * b0 + static_cast<double>(a1) * b1;
        const double d = s + static_cast<double>(a2) * b2;
        const float f = static_cast<float>(d);
        const double err = (std::fabs(s) + std::fabs(d)) * 0x1p-50;  // four times the bound, for the roundings below
        const uint32_t mag = float_bits(f) & 0x7FFFFFFFu;
        if (mag - 1 < 0x7F7FFFFEu) {  // not zero, not the largest float, not infinite, a number
            const double x = std::fabs(d), here = bits_float(mag);
            const double below = bits_float(mag - 1), above = bits_float(mag + 1);
            if (x - err > (here + below) * 0.5 && x + err < (here + above) * 0.5) return f;
        } else if (err == 0) {
            return f;  // both sums exactly zero, so exact in every precision, the sign of zero included
        }
        return static_cast<float>(ld(a0) * b0 + ld(a1) * b1 + ld(a2) * b2);
    }
}

} // namespace

vec3 mat3_mul_vec(const mat3& m, const vec3& v)
{
    return {dot3_extended(m.m[0], v.x, m.m[1], v.y, m.m[2], v.z), dot3_extended(m.m[3], v.x, m.m[4], v.y, m.m[5], v.z),
            dot3_extended(m.m[6], v.x, m.m[7], v.y, m.m[8], v.z)};
}

mat3 mat3_mul(const mat3& a, const mat3& b)
{
    mat3 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            long double sum = 0;
            for (int k = 0; k < 3; ++k) sum += static_cast<long double>(a.m[r * 3 + k]) * b.m[k * 3 + c];
            out.m[r * 3 + c] = static_cast<float>(sum);
        }
    return out;
}

mat3 mat3_rot_x(int angle)
{
    float s = sin_table[angle], c = sin_table[angle + 4096];
    return {{1, 0, 0, 0, c, s, 0, -s, c}};
}

mat3 mat3_rot_y(int angle)
{
    float s = sin_table[angle], c = sin_table[angle + 4096];
    return {{c, 0, s, 0, 1, 0, -s, 0, c}};
}

mat3 mat3_rot_z(int angle)
{
    float s = sin_table[angle], c = sin_table[angle + 4096];
    return {{c, s, 0, -s, c, 0, 0, 0, 1}};
}

mat3 mat3_rotation(int ax, int ay, int az) { return mat3_mul(mat3_mul(mat3_rot_x(ax), mat3_rot_y(ay)), mat3_rot_z(az)); }

float vec3_length(const vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

vec3 vec3_cross(const vec3& a, const vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void vec3_normalize(vec3& v)
{
    float l = vec3_length(v);
    v.x /= l;
    v.y /= l;
    v.z /= l;
}

void project_point(vec3& v, float ox, float oy, float oz, float d)
{
    v.z = v.z + oz;
    float f = d / (d - v.z);
    v.x = f * (v.x + ox);
    v.y = f * (v.y + oy);
}

uint8_t* build_fade_table(int a, int b)
{
    uint8_t* t = static_cast<uint8_t*>(mem_get(16384));
    if (!t) return nullptr;
    auto clamp = [](double x) {
        int v = static_cast<int>(x);  // toward zero
        return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    for (int r = 0; r < 32; ++r)
        for (int i = 0; i < 256; ++i) {
            t[r * 256 + i] = clamp(b + (i - b) * r * 0.03125);
            t[8192 + r * 256 + i] = clamp(i + (a - i) * r * 0.03125);
        }
    return t;
}

void crossfade_pixels(uint32_t* dst, const uint32_t* a, const uint32_t* b, float x, int count)
{
    uint32_t wa = static_cast<uint32_t>(static_cast<int>(x * 65536.0));
    uint32_t wb = static_cast<uint32_t>(static_cast<int>((1.0 - x) * 65536.0));
    for (int i = 0; i < count; ++i) {
        uint32_t pa = a[i], pb = b[i];
        uint32_t out = dst[i] & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            uint32_t c = ((wa * ((pa >> shift) & 0xFF)) >> 16) + ((wb * ((pb >> shift) & 0xFF)) >> 16);
            out |= (c & 0xFF) << shift;
        }
        dst[i] = out;
    }
}

int sprite_position(float v)
{
    constexpr float limit = 1048576.0f;  // 2^20: beyond any sprite size the parts draw
    if (!(v > -limit)) return std::isnan(v) ? 0 : -1048576;
    if (!(v < limit)) return 1048576;
    return static_cast<int>(v);
}

void draw_sprite_add(uint32_t* dst, const uint32_t* sprite, int w, int h, int cx, int cy, float s)
{
    float W = static_cast<float>(w) / s, H = static_cast<float>(h) / s;
    int x0 = static_cast<int>(cx - W * 0.5f), y0 = static_cast<int>(cy - H * 0.5f);
    int x1 = static_cast<int>(x0 + W), y1 = static_cast<int>(y0 + H);
    if (x0 > SCREEN_W || x1 < 0 || y0 > SCREEN_H || y1 < 0) return;
    int u_start = 0, v_start = 0;
    if (x0 < 0) {
        u_start = static_cast<int>(-x0 * s);
        x0 = 0;
    }
    if (y0 < 0) {
        v_start = static_cast<int>(-y0 * s);
        y0 = 0;
    }
    int xe = x1 < SCREEN_W ? x1 : SCREEN_W, ye = y1 < SCREEN_H ? y1 : SCREEN_H;
    int32_t du = static_cast<int32_t>(s * 65536.0f);
    int32_t v = v_start * 65536;
    if (xe <= x0 || du < 0) return;
    // The stepping stays inside the sprite for the sizes the parts use; a rounding step past its last
    // column or row is cut here rather than read outside the sprite.
    int64_t u0 = int64_t{u_start} * 65536;
    if (u0 >= int64_t{w} * 65536) return;
    if (du > 0) {
        int64_t fit = (int64_t{w} * 65536 - 1 - u0) / du + 1;
        if (xe - x0 > fit) xe = x0 + static_cast<int>(fit);
    }
    for (int y = y0; y < ye; ++y) {
        int row = v >> 16;
        if (row >= h) break;
        const uint32_t* src = sprite + static_cast<size_t>(row) * w;
        uint32_t* d = dst + y * SCREEN_W;
        int32_t u = u_start * 65536;
        for (int x = x0; x < xe; ++x) {
            uint32_t t = src[u >> 16], p = d[x];
            uint32_t r = (p & 0xFF) + (t & 0xFF), g = ((p >> 8) & 0xFF) + ((t >> 8) & 0xFF),
                     b = ((p >> 16) & 0xFF) + ((t >> 16) & 0xFF);
            d[x] = (p & 0xFF000000u) | (r > 255 ? 255 : r) | (g > 255 ? 255 : g) << 8 | (b > 255 ? 255 : b) << 16;
            u += du;
        }
        v = static_cast<int32_t>(static_cast<double>(v) + static_cast<double>(s) * 65536.0);  // in double, then truncated
    }
}

namespace {

void blur(uint32_t* dst, const uint32_t* src, int n, int width, int height, float q)
{
    if (n == 0) {
        for (int y = 0; y < height; ++y) mem_copy32(dst + y * SCREEN_W, src + y * width, static_cast<uint32_t>(width));
        return;
    }
    int h = n / 2;
    for (int y = 0; y < height; ++y, src += width, dst += SCREEN_W) {
        int32_t sr = 0, sg = 0, sb = 0;
        for (int j = 0; j < h && j < width; ++j) {
            sr += src[j] & 0xFF;
            sg += (src[j] >> 8) & 0xFF;
            sb += (src[j] >> 16) & 0xFF;
        }
        for (int j = 0; j < width; ++j) {
            if (j + h < width) {
                uint32_t p = src[j + h];
                sr += p & 0xFF;
                sg += (p >> 8) & 0xFF;
                sb += (p >> 16) & 0xFF;
            }
            if (j >= h) {
                uint32_t p = src[j - h];
                sr -= p & 0xFF;
                sg -= (p >> 8) & 0xFF;
                sb -= (p >> 16) & 0xFF;
            }
            // The scale is a 32-bit float; the product is taken in double and truncated.
            uint32_t r = static_cast<uint32_t>(static_cast<int>(sr * static_cast<double>(q))) & 0xFF;
            uint32_t g = static_cast<uint32_t>(static_cast<int>(sg * static_cast<double>(q))) & 0xFF;
            uint32_t b = static_cast<uint32_t>(static_cast<int>(sb * static_cast<double>(q))) & 0xFF;
            dst[j] = r | g << 8 | b << 16;
        }
    }
}

} // namespace

void blur_rows(uint32_t* dst, const uint32_t* src, int n, int width, int height)
{
    blur(dst, src, n, width, height, n ? 1.0f / static_cast<float>(n) : 0.0f);
}

void blur_rows_scaled(uint32_t* dst, const uint32_t* src, int n, int width, int height, float k)
{
    blur(dst, src, n, width, height, n ? k / static_cast<float>(n) : 0.0f);
}
