// Distortion and flight. A 256x256 metal texture drawn through a 41x31 grid of control points: first
// rippled by two wandering wave centres, then melted into a floor and ceiling in perspective that flies
// along spline paths; the title zooms in sharpening, and three lights pulse on mark 3.
#include <cmath>
#include <cstdio>

#include "common/marks.h"
#include "image/tga.h"
#include "math/fixed.h"
#include "math/spline.h"
#include "math/vecmath.h"
#include "parts/dist_internal.h"
#include "parts/parts.h"
#include "parts/timing.h"
#include "parts/particle_internal.h"
#include "shell/shell.h"
#include "common/sync.h"

namespace {

enum { LIGHT1, LIGHT2, LIGHT3, WAVE1, WAVE2, MARK, POS, ANGLE, TRACKS };
spline_track* track[TRACKS];
pixmap *light1, *light3, *metal, *title;
int32_t *grid_dist, *grid_plane, *grid_mix;
uint8_t* shade;
int32_t part_start = 0, wave_start = 0, flight_start = 0;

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
    latch_time(wave_start);
    double T = beats_since(wave_start);
    const double k7 = 0.1428571492433548, third = 1.0 / 3.0;
    double mx = (static_cast<double>(a) + c) * 0.5, my = (static_cast<double>(b) + d) * 0.5;
    for (int i = 0; i <= GRID_ROWS - 1; ++i) {
        // The squares of the row differences are kept as 32-bit floats; the rest in double.
        float ib = static_cast<float>((i - b) * (i - b));
        float id = static_cast<float>((i - d) * (i - d));
        float im = static_cast<float>((i - my) * (i - my));
        for (int j = 0; j <= GRID_COLS - 1; ++j) {
            double d1 = std::sqrt((j - a) * static_cast<double>(j - a) + ib);
            double w1 = std::sin((d1 - T) * k7) * third;
            double d2 = std::sqrt((j - c) * static_cast<double>(j - c) + id);
            double w2 = std::sin((d2 - 4 * T) * k7) * 0.25;
            double u = 8 * (j + (j - a) * w1 + (j - c) * w2);
            double v = 8 * (i + (i - b) * w1 + (i - d) * w2);
            double d3 = std::sqrt((j - mx) * (j - mx) + im);
            double l = 1.5 * std::sin((d3 - T) * (1.0 / 6)) * ((j - mx) + (i - my));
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
    const float col = 0.016129031777381897f, row = 0.03999999910593033f;
    vec3 du{(p1.x - p0.x) * col, (p1.y - p0.y) * col, (p1.z - p0.z) * col};
    vec3 dv{(p2.x - p0.x) * row, (p2.y - p0.y) * row, (p2.z - p0.z) * row};
    vec3 r = p0;
    for (int i = 0; i < GRID_ROWS; ++i) {
        vec3 ray = r;
        for (int j = 0; j < GRID_COLS; ++j) {
            ray = {ray.x + du.x, ray.y + du.y, ray.z + du.z};
            double q = std::fabs(20.0 / ray.y);
            double u = ou + 5 * ray.x * q, v = ov + 4 * ray.z * q;
            float s = static_cast<float>(64 - q * 512 / 20);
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
                    const uint8_t* s = shade + (n > 63 ? 63 : n);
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

int dist_init()
{
    static const char* const names[TRACKS] = {"d_light1.sp", "d_light2.sp", "d_light3.sp", "dist1.sp",
                                              "dist2.sp",    "d_mark.sp",   "d_pos.sp",    "d_angle.sp"};
    bool ok = true;
    for (int i = 0; i < TRACKS; ++i) ok = (track[i] = spline_load(names[i])) != nullptr && ok;
    if (!ok) {
        std::printf("[DIST]: Error loading light-splines..\n");
        return 0;
    }
    light3 = tga_load("BLA.TGA");
    light1 = tga_load("RED.TGA");
    metal = tga_load("METAL.TGA");
    title = tga_load("VELMORA.TGA");
    // The texture is addressed by bytes (256x256) and the title is blurred into a 320-wide buffer.
    if (!light3 || !light1 || !metal || !title || metal->width != 256 || metal->height != 256 ||
        title->width != SCREEN_W || title->height > SCREEN_H) {
        std::printf("[DIST]: Error loading lights..\n");
        return 0;
    }
    grid_dist = static_cast<int32_t*>(mem_get(GRID_WORDS * 4));
    grid_plane = static_cast<int32_t*>(mem_get(GRID_WORDS * 4));
    grid_mix = static_cast<int32_t*>(mem_get(GRID_WORDS * 4));
    shade = static_cast<uint8_t*>(mem_get(256 * 64));
    if (!grid_dist || !grid_plane || !grid_mix || !shade) {
        std::printf("dist: error allocating..\n");
        return 0;
    }
    for (int i = 0; i < 256; ++i)
        for (int n = 0; n < 64; ++n) shade[i * 64 + n] = static_cast<uint8_t>(static_cast<int>(i * 0.0125 * (63 - n)));
    return 1;
}

void dist_frame(pixmap* frame)
{
    latch_time(part_start);
    float t = beats_since(part_start);
    float f = 0.9f * (0.1f * t < 1 ? 0.1f * t : 1) + 0.1f;
    float s_title = f, s_light = f;
    int32_t e = 0;
    if (sync_recent(MARK_DIST_PULSE, static_cast<int>(beat_ms * 0.8), &e)) {
        float g = e / (beat_ms * 0.8f);
        s_light = (0.3f * g + 0.7f) * f;
        if (s_title == 1.0f) s_title = 0.1f * g + 0.9f;
    }

    spline_eval(track[WAVE1], 0.1f * t);
    spline_eval(track[WAVE2], 0.2f * t);
    build_dist_grid(grid_dist, track[WAVE1]->value[0] * 0.125f, track[WAVE1]->value[1] * 0.125f,
                    track[WAVE2]->value[0] * 0.125f, track[WAVE2]->value[1] * 0.125f);
    if (t < 60) draw_grid(frame, metal, grid_dist);
    if (t > 60 && t < 80) {
        build_plane_grid(0, 0, 0, 2816, 0, grid_plane);
        blend_grids(grid_plane, grid_dist, (t - 60) * 0.05f, grid_mix);
        draw_grid(frame, metal, grid_mix);
    }
    if (t > 80) {
        latch_time(flight_start);
        float t2 = beats_since(flight_start);
        spline_eval(track[POS], 0.12f * t2);
        spline_eval(track[ANGLE], 0.2f * t2);
        float ax = dist_angle((track[ANGLE]->value[0] - 159) * 40.96f);
        float ay = dist_angle((track[ANGLE]->value[1] - 101) * 54.61333333333334f + 2816);
        build_plane_grid(-10 * track[POS]->value[0], -10 * track[POS]->value[1], ax, ay, 0, grid_plane);
        draw_grid(frame, metal, grid_plane);
    }

    float k = t > 45 ? (10 - (t - 45)) * 0.1f : 1.0f;
    spline_eval(track[MARK], 0.4f * t);
    if (t < 55) {
        float& sharp = track[MARK]->value[0];
        if (sharp < 0) sharp = 0;
        int n = dist_title_blur(sharp);
        blur_rows_scaled(spare_frame->pixels, title->pixels, n, title->width, title->height, k);
        draw_sprite_add(frame->pixels, spare_frame->pixels, title->width, title->height, 160, 120, s_title);
    }

    const pixmap* lights[3] = {light1, particle_light_g(), light3};
    for (int i = 0; i < 3; ++i) {
        spline_eval(track[LIGHT1 + i], 0.2f * t);
        draw_sprite_add(frame->pixels, lights[i]->pixels, lights[i]->width, lights[i]->height,
                        sprite_position(track[LIGHT1 + i]->value[0]), sprite_position(track[LIGHT1 + i]->value[1]),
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
const uint8_t* dist_shade() { return shade; }
