// Distortion and flight. A 256x256 metal texture drawn through a 41x31 grid of control points: first
// rippled by two wandering wave centres, then melted into a floor and ceiling in perspective that flies
// along spline paths; the title zooms in sharpening, and three lights pulse on mark 3.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "image/tga.h"
#include "math/fixed.h"
#include "math/spline.h"
#include "math/vecmath.h"
#include "parts/dist_internal.h"
#include "parts/part.h"
#include "parts/particle_internal.h"

namespace {

enum { LIGHT1, LIGHT2, LIGHT3, WAVE1, WAVE2, MARK, POS, ANGLE, TRACKS };

struct dist_state {
    spline_track* track[TRACKS] = {};
    pixmap *light1 = nullptr, *light3 = nullptr, *metal = nullptr, *title = nullptr;
    int32_t *grid_dist = nullptr, *grid_plane = nullptr, *grid_mix = nullptr;
    uint8_t* shade = nullptr;
    int32_t part_start = 0, wave_start = 0, flight_start = 0;
};
dist_state st;

// The ripple's wave number: 1/7 as a 32-bit float, kept in double.
constexpr double RIPPLE_K = 0.1428571492433548;
// The first wave's amplitude, and the second's.
constexpr double WAVE1_AMPLITUDE = 1.0 / 3.0, WAVE2_AMPLITUDE = 0.25;
// The shading wave's wave number (1/6) and amplitude.
constexpr double SHADE_K = 1.0 / 6, SHADE_AMPLITUDE = 1.5;
// The view rectangle's steps: 1/62 of its width per grid column and 1/25 (0.04) of its height per grid
// row, both as 32-bit floats.
constexpr float COLUMN_STEP = 0.016129031777381897f, ROW_STEP = 0.03999999910593033f;
// The floor and ceiling planes lie at y = +-20; their distance makes the darkness: 64 - q * 512 / 20.
constexpr double PLANE_Y = 20.0;
// The view angle that looks along the floor: 2816 of the 16384 table units of a turn (61.875 degrees).
constexpr float FLOOR_PITCH = 2816;
// The flight's angle track in table units: 16384/400 a track unit round x and 16384/300
// round y (both 32-bit floats), about the track's centre (159, 101).
constexpr float ANGLE_X_SCALE = 40.96f;
constexpr float ANGLE_Y_SCALE = 54.61333333333334f;
// The darkening table: value * 0.0125 (1/80) per darkness step below 63.
constexpr double SHADE_STEP = 0.0125;

// An angle in table units, folded into 0..16383.
float fold_angle(float a)
{
    if (a >= 16384) a = 0;
    if (a < 0) a += 16384;
    if (!(a >= 0 && a < 16384)) a = std::isfinite(a) ? std::fmod(std::fmod(a, 16384.0f) + 16384.0f, 16384.0f) : 0;
    return a;
}


} // namespace

void build_dist_grid(int32_t* g, float a, float b, float c, float d)
{
    latch_time(st.wave_start);
    double T = beats_since(st.wave_start);
    double mx = (static_cast<double>(a) + c) * 0.5, my = (static_cast<double>(b) + d) * 0.5;
    for (int i = 0; i <= GRID_ROWS - 1; ++i) {
        // The squares of the row differences are kept as 32-bit floats; the rest in double.
        float ib = static_cast<float>((i - b) * (i - b));
        float id = static_cast<float>((i - d) * (i - d));
        float im = static_cast<float>((i - my) * (i - my));
        for (int j = 0; j <= GRID_COLS - 1; ++j) {
            double d1 = std::sqrt((j - a) * static_cast<double>(j - a) + ib);
            double w1 = std::sin((d1 - T) * RIPPLE_K) * WAVE1_AMPLITUDE;
            double d2 = std::sqrt((j - c) * static_cast<double>(j - c) + id);
            double w2 = std::sin((d2 - 4 * T) * RIPPLE_K) * WAVE2_AMPLITUDE;
            double u = 8 * (j + (j - a) * w1 + (j - c) * w2);
            double v = 8 * (i + (i - b) * w1 + (i - d) * w2);
            double d3 = std::sqrt((j - mx) * (j - mx) + im);
            double l = SHADE_AMPLITUDE * std::sin((d3 - T) * SHADE_K) * ((j - mx) + (i - my));
            int32_t* p = g + (i * GRID_COLS + j) * 3;
            p[0] = fixed16(std::fabs(u));
            p[1] = fixed16(std::fabs(v));
            p[2] = fixed16(std::fabs(l));
        }
    }
}

void build_plane_grid(float ou, float ov, float ax, float ay, float az, int32_t* g)
{
    mat3 m = mat3_rotation(static_cast<int>(ax), static_cast<int>(ay), static_cast<int>(az));
    vec3 p0 = mat3_mul_vec(m, {-80, -50, 64}), p1 = mat3_mul_vec(m, {80, -50, 64}), p2 = mat3_mul_vec(m, {-80, 50, 64});
    vec3 du{(p1.x - p0.x) * COLUMN_STEP, (p1.y - p0.y) * COLUMN_STEP, (p1.z - p0.z) * COLUMN_STEP};
    vec3 dv{(p2.x - p0.x) * ROW_STEP, (p2.y - p0.y) * ROW_STEP, (p2.z - p0.z) * ROW_STEP};
    vec3 r = p0;
    for (int i = 0; i < GRID_ROWS; ++i) {
        vec3 ray = r;
        for (int j = 0; j < GRID_COLS; ++j) {
            ray = {ray.x + du.x, ray.y + du.y, ray.z + du.z};
            double q = std::fabs(PLANE_Y / ray.y);
            double u = ou + 5 * ray.x * q, v = ov + 4 * ray.z * q;
            float s = static_cast<float>(64 - q * 512 / PLANE_Y);
            double l = 63 - 3.0 * s;
            if (l < 0 || std::isnan(l)) l = 0;
            if (l > 63) l = 63;
            int32_t* p = g + (i * GRID_COLS + j) * 3;
            p[0] = fixed16(u);
            p[1] = fixed16(v);
            p[2] = fixed16(l);
        }
        r = {r.x + dv.x, r.y + dv.y, r.z + dv.z};
    }
}

void blend_grids(const int32_t* a, const int32_t* b, float x, int32_t* out)
{
    for (int i = 0; i < GRID_WORDS; ++i) {
        double w = x * static_cast<double>(static_cast<uint32_t>(a[i])) +
                   (1.0 - x) * static_cast<double>(static_cast<uint32_t>(b[i]));
        out[i] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(w / 65536)) << 16);
    }
}

void draw_grid(pixmap* frame, const pixmap* texture, const int32_t* g)
{
    const uint32_t* tex = texture->pixels;
    for (int r = 0; r < GRID_ROWS - 1; ++r)
        for (int c = 0; c < GRID_COLS - 1; ++c) {
            const int32_t* p00 = g + (r * GRID_COLS + c) * 3;
            const int32_t* p01 = p00 + 3;
            const int32_t* p10 = p00 + GRID_COLS * 3;
            const int32_t* p11 = p10 + 3;
            // Left and right edges down the cell, then across each row: u, v, l in 16.16, steps of 1/8.
            int32_t lu = p00[0], lv = p00[1], ll = p00[2], ru = p01[0], rv = p01[1], rl = p01[2];
            int32_t elu = fixed_sub(p10[0], p00[0]) >> 3, elv = fixed_sub(p10[1], p00[1]) >> 3,
                    ell = fixed_sub(p10[2], p00[2]) >> 3;
            int32_t eru = fixed_sub(p11[0], p01[0]) >> 3, erv = fixed_sub(p11[1], p01[1]) >> 3,
                    erl = fixed_sub(p11[2], p01[2]) >> 3;
            for (int y = 0; y < 8; ++y) {
                int32_t su = fixed_sub(ru, lu) >> 3, sv = fixed_sub(rv, lv) >> 3, sl = fixed_sub(rl, ll) >> 3;
                int32_t u = lu, v = lv, l = ll;
                uint32_t* out = frame->pixels + frame->rows[8 * r + y] + 8 * c;
                for (int x = 0; x < 8; ++x) {
                    uint32_t t = tex[((v >> 16) & 255) * 256 + ((u >> 16) & 255)];
                    uint32_t n = static_cast<uint32_t>(l) >> 16;
                    const uint8_t* s = st.shade + (n > 63 ? 63 : n);
                    out[x] = s[(t & 0xFF) * 64] | s[((t >> 8) & 0xFF) * 64] << 8 | s[((t >> 16) & 0xFF) * 64] << 16 |
                             (t & 0xFF000000u);
                    u = fixed_add(u, su);
                    v = fixed_add(v, sv);
                    l = fixed_add(l, sl);
                }
                lu = fixed_add(lu, elu);
                lv = fixed_add(lv, elv);
                ll = fixed_add(ll, ell);
                ru = fixed_add(ru, eru);
                rv = fixed_add(rv, erv);
                rl = fixed_add(rl, erl);
            }
        }
}

void dist_release()
{
    for (spline_track* t : st.track) spline_release(t);
    for (pixmap* p : {st.light1, st.light3, st.metal, st.title}) pixmap_release(p);
    for (void* b : {static_cast<void*>(st.grid_dist), static_cast<void*>(st.grid_plane), static_cast<void*>(st.grid_mix),
                    static_cast<void*>(st.shade)})
        mem_release_if(b);
    st = dist_state{};
}

int dist_init()
{
    dist_release();
    static const char* const names[TRACKS] = {"d_light1.sp", "d_light2.sp", "d_light3.sp", "dist1.sp",
                                              "dist2.sp",    "d_mark.sp",   "d_pos.sp",    "d_angle.sp"};
    bool ok = true;
    for (int i = 0; i < TRACKS; ++i) ok = (st.track[i] = spline_load(names[i])) != nullptr && ok;
    if (!ok)
        return part_refuse(dist_release, "[DIST]: Error loading light-splines..");
    st.light3 = tga_load("BLA.TGA");
    st.light1 = tga_load("RED.TGA");
    st.metal = tga_load("METAL.TGA");
    st.title = tga_load("VELMORA.TGA");
    // The texture is addressed by bytes (256x256) and the title is blurred into a 320-wide buffer.
    if (!st.light3 || !st.light1 || !st.metal || !st.title || st.metal->width != 256 || st.metal->height != 256 ||
        st.title->width != SCREEN_W || st.title->height > SCREEN_H)
        return part_refuse(dist_release, "[DIST]: Error loading lights..");
    st.grid_dist = static_cast<int32_t*>(mem_get(GRID_WORDS * 4));
    st.grid_plane = static_cast<int32_t*>(mem_get(GRID_WORDS * 4));
    st.grid_mix = static_cast<int32_t*>(mem_get(GRID_WORDS * 4));
    st.shade = static_cast<uint8_t*>(mem_get(256 * 64));
    if (!st.grid_dist || !st.grid_plane || !st.grid_mix || !st.shade)
        return part_refuse(dist_release, "dist: error allocating..");
    for (int i = 0; i < 256; ++i)
        for (int n = 0; n < 64; ++n) st.shade[i * 64 + n] = static_cast<uint8_t>(static_cast<int>(i * SHADE_STEP * (63 - n)));
    return 1;
}

void dist_frame(pixmap* frame)
{
    latch_time(st.part_start);
    float t = beats_since(st.part_start);
    float f = 0.9f * (0.1f * t < 1 ? 0.1f * t : 1) + 0.1f;
    float s_title = f, s_light = f;
    int32_t e = 0;
    if (sync_recent(MARK_DIST_PULSE, static_cast<int>(beat_ms * 0.8), &e)) {
        float g = e / (beat_ms * 0.8f);
        s_light = (0.3f * g + 0.7f) * f;
        if (s_title == 1.0f) s_title = 0.1f * g + 0.9f;
    }

    spline_eval(st.track[WAVE1], 0.1f * t);
    spline_eval(st.track[WAVE2], 0.2f * t);
    build_dist_grid(st.grid_dist, st.track[WAVE1]->value[0] * 0.125f, st.track[WAVE1]->value[1] * 0.125f,
                    st.track[WAVE2]->value[0] * 0.125f, st.track[WAVE2]->value[1] * 0.125f);
    if (t < 60) draw_grid(frame, st.metal, st.grid_dist);
    if (t > 60 && t < 80) {
        build_plane_grid(0, 0, 0, FLOOR_PITCH, 0, st.grid_plane);
        blend_grids(st.grid_plane, st.grid_dist, (t - 60) * 0.05f, st.grid_mix);
        draw_grid(frame, st.metal, st.grid_mix);
    }
    if (t > 80) {
        latch_time(st.flight_start);
        float t2 = beats_since(st.flight_start);
        spline_eval(st.track[POS], 0.12f * t2);
        spline_eval(st.track[ANGLE], 0.2f * t2);
        float ax = dist_angle((st.track[ANGLE]->value[0] - 159) * ANGLE_X_SCALE);
        float ay = dist_angle((st.track[ANGLE]->value[1] - 101) * ANGLE_Y_SCALE + FLOOR_PITCH);
        build_plane_grid(-10 * st.track[POS]->value[0], -10 * st.track[POS]->value[1], ax, ay, 0, st.grid_plane);
        draw_grid(frame, st.metal, st.grid_plane);
    }

    float k = t > 45 ? (10 - (t - 45)) * 0.1f : 1.0f;
    spline_eval(st.track[MARK], 0.4f * t);
    if (t < 55) {
        float& sharp = st.track[MARK]->value[0];
        if (sharp < 0) sharp = 0;
        int n = dist_title_blur(sharp);
        blur_rows_scaled(spare_frame->pixels, st.title->pixels, n, st.title->width, st.title->height, k);
        draw_sprite_add(frame->pixels, spare_frame->pixels, st.title->width, st.title->height, 160, 120, s_title);
    }

    const pixmap* lights[3] = {st.light1, particle_light_g(), st.light3};
    for (int i = 0; i < 3; ++i) {
        spline_eval(st.track[LIGHT1 + i], 0.2f * t);
        draw_sprite_add(frame->pixels, lights[i]->pixels, lights[i]->width, lights[i]->height,
                        sprite_position(st.track[LIGHT1 + i]->value[0]), sprite_position(st.track[LIGHT1 + i]->value[1]),
                        s_light);
    }
}

float dist_angle(float a) { return fold_angle(a); }

int dist_title_blur(float sharpness)
{
    // NaN counts as 0. From a length of about 2^24 on, every pixel of the blurred title (at most 320 x 255
    // per channel, times 1/n) truncates to 0, so holding larger values there changes nothing drawn and
    // keeps the length a number an int holds.
    float s = sharpness > 0 ? sharpness : 0;
    if (s > 8388608.0f) s = 8388608.0f;  // 2^23
    return static_cast<int>((s + 1) * 2);
}
const uint8_t* dist_shade() { return st.shade; }
