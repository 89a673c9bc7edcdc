// Morph. A background picture zooms out of its lower-left corner while a rotating, pulsing texture shows
// through its key-coloured windows; then an environment-mapped body morphs between two meshes, a twisted
// textured column grows down the right half where a window begins, and greetings appear line by line.
// When the text runs out the body falls, the column slides away, a fan wipe paints the background with
// the key colour, and the rotozoom takes the whole screen at half resolution under a green-less band
// where a small picture bounces.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "image/tga.h"
#include "io/io.h"
#include "math/fixed.h"
#include "math/triangle.h"
#include "parts/morph_internal.h"
#include "parts/part.h"

namespace {

constexpr int W = SCREEN_W, H = SCREEN_H, PIXELS = W * H;

// 2pi/128, 2pi/1024, 2pi/2048, 2pi/256 and 2pi/96 as the part writes them (6.2831853 over a power).
constexpr double TURN_128 = 0.04908738515625, TURN_1024 = 0.00613592314453125,
                 TURN_2048 = 0.003067961572265625, TURN_256 = 0.024543692578125, TURN_96 = 0.065449846875;
// The intro zoom's source steps per screen pixel: 1/320 and 1/240 as 32-bit floats.
constexpr double STEP_X = 0.0031250000465661287, STEP_Y = 0.004166666883975267;
// The part's depth buffer starts at this depth (farther than any corner it draws).
constexpr int32_t FAR_DEPTH = 0x7FFFFFF;
constexpr uint32_t TEXT_COLOUR = 0x00FFFFFF;

// The text lines: rectangles (x0, y0, x1, y1) of the glyph bitmap, inclusive; x0 < 0 shows nothing.
struct rect {
    int x0, y0, x1, y1;
};
constexpr rect text_rects[MORPH_TEXT_LINES] = {
    {0, 185, 84, 200}, {0, 185, 84, 200}, {1, 0, 38, 12},   {1, 21, 61, 38},   {1, 42, 57, 58},   {1, 63, 104, 75},
    {1, 84, 57, 96},   {1, 105, 57, 117}, {0, 126, 28, 138}, {0, 147, 34, 159}, {0, 168, 53, 180}, {-1, -1, -1, -1},
};

// One entry of the cylinder table: a texture column and a ramp row (0 = empty).
struct cylinder_entry {
    uint8_t u, ramp;
};

struct morph_state {
    float* morph_table = nullptr;        // 512 morph factors
    float twist_sine[1024] = {};          // sin(i * 2pi/1024)
    uint8_t* ramp = nullptr;              // 255 rows x 256: black up to a colour (rows 0..127), the colour up to white
    cylinder_entry* cylinder = nullptr;   // 256 radius rows x 256 screen offsets

    pixmap *bounce_pic = nullptr, *background = nullptr, *roto_tex = nullptr, *envmap = nullptr;
    uint8_t* glyphs = nullptr;
    uint32_t* twist_tex = nullptr;        // null: no twister
    mesh *shape1 = nullptr, *shape2 = nullptr;
    morph_body body{};

    // The intro zoom's source rectangle and the body's place, moves and spin.
    double zoom_x0 = 0, zoom_y0 = 100, zoom_x1 = 10, zoom_y1 = 240;
    double ox = -64, oy = 314, dx = (-64 - 80) / 32.0, dy = (314 - 150) / 32.0;
    int ax = 2048, ay = 0, az = 0;
    int spin_x = 64, spin_y = 124, spin_z = 32;

    int phase = 0, morph_n = 0, text_line = 0, twist_rows = 0, twist_offset = 0, twist_phase = 0, band_rows = 0,
        bounce_phase = 0, bounce_x = 330;
    bool text_done = false, object_gone = false, fall_started = false;
    double fall_start = -1;
    morph_wipe wipe{};

    // Start-time latches of the timed elements (0 = not yet taken).
    int32_t part_start = 0, zoom_start = 0, roto_start = 0, motion_start = 0, twist_phase_start = 0,
            twist_rows_start = 0, slide_start = 0, text_start = 0, wipe_start = 0, final_start = 0, bounce_start = 0;
};
morph_state st;

// trunc(v) << 16 as a 32-bit register would hold it: a rasterizer coordinate from a whole-number value.
int32_t whole_fixed(double v) { return static_cast<int32_t>(static_cast<uint32_t>(trunc_sat(v)) << 16); }

// The intro: the background's rectangle (zoom_x0, zoom_y0)-(zoom_x1, zoom_y1) stretched over the screen;
// source pixels with byte 0 zero leave the frame as it was.
void zoom_background(pixmap* frame)
{
    // Source columns and rows by repeated addition, kept inside the picture.
    int cols[W], rows[H];
    double step = (st.zoom_x1 - st.zoom_x0) * STEP_X, s = st.zoom_x0;
    for (int c = 0; c < W; ++c, s += step) cols[c] = std::clamp(trunc_sat(s), 0, W - 1);
    step = (st.zoom_y1 - st.zoom_y0) * STEP_Y, s = st.zoom_y0;
    for (int r = 0; r < H; ++r, s += step) rows[r] = std::clamp(trunc_sat(s), 0, H - 1);
    const int64_t pitch = st.background->width;
    for (int r = 0; r < H; ++r) {
        const uint32_t* src = st.background->pixels + rows[r] * pitch;
        uint32_t* dst = frame->pixels + r * W;
        for (int c = 0; c < W; ++c) {
            uint32_t p = src[cols[c]];
            if (p & 0xFF) dst[c] = p;
        }
    }
}

// The text lines' timing: the next line after 2.5 beats on the current one.
void advance_text()
{
    latch_time(st.text_start);
    if (beats_since_exact(st.text_start) > 2.5) {
        st.text_start = clock_ms;
        ++st.text_line;
    }
    if (st.text_line > 11) st.text_done = true;
}

// Where the body is and how it is turned for the next frame.
void move_object()
{
    latch_time(st.motion_start);
    double beats = beats_since_exact(st.motion_start);
    int e = trunc_sat(beats * 10);
    if (e < 32) {
        st.ox = -64 - e * st.dx;
        st.oy = 314 - e * st.dy;
    } else {
        st.ox = 80;
        st.oy = 150;
    }
    // Remainders by 16383, not masks: the angles stay inside the sine table's turn.
    st.ax = trunc_sat(beats * st.spin_x * 2) % 16383;
    st.ay = trunc_sat(beats * st.spin_y * 12) % 16383;
    st.az = trunc_sat(beats * st.spin_z * 24) % 16383;
    if (st.ax < 0) st.ax += 16383;
    if (st.ay < 0) st.ay += 16383;
    if (st.az < 0) st.az += 16383;
    if (st.text_done) {
        if (!st.fall_started) {
            st.fall_started = true;
            st.fall_start = beats;
        }
        st.oy = 150 + (beats - st.fall_start) * (beats - st.fall_start) * 10;
    }
}

void time_twister()
{
    latch_time(st.twist_phase_start);
    st.twist_phase = trunc_sat(beats_since_exact(st.twist_phase_start) * 10) & 511;
    latch_time(st.twist_rows_start);
    if (st.twist_rows >= 235)
        st.twist_rows = 240;
    else
        st.twist_rows = std::min(trunc_sat(beats_since_exact(st.twist_rows_start) * 50), 240);
    if (st.object_gone) {
        latch_time(st.slide_start);
        double b = beats_since_exact(st.slide_start);
        st.twist_offset = trunc_sat(b * b * 100);
    }
}

// The finale: the band loses its green and, once it is whole, the picture bounces across it.
void final_effect(pixmap* frame)
{
    latch_time(st.final_start);
    double b = beats_since_exact(st.final_start);
    morph_band(frame, st.band_rows);
    if (st.band_rows == BAND_ROWS) {
        int bounce = std::abs(trunc_sat(std::sin(st.bounce_phase * TURN_128) * 60));
        if (st.bounce_x < W) morph_bounce(frame, st.bounce_pic, st.bounce_x, BOUNCE_LOWEST_ROW - bounce);
        latch_time(st.bounce_start);
        double b2 = beats_since_exact(st.bounce_start);
        st.bounce_phase = trunc_sat(b2 * 20);
        st.bounce_x = trunc_sat(330 - b2 * 20);
    }
    st.band_rows = std::min(trunc_sat(b * 50), BAND_ROWS);
}

// Prints "morph_init(): " and the reason, hands back what was loaded so far and gives init's failure result.
int refuse(const char* why)
{
    char reason[96];
    std::snprintf(reason, sizeof reason, "morph_init(): %s", why);
    return part_refuse(morph_release, reason);
}

} // namespace

int morph_build_tables()
{
    if (!st.morph_table) st.morph_table = static_cast<float*>(mem_get(512 * sizeof(float)));
    if (!st.ramp) st.ramp = static_cast<uint8_t*>(mem_get(255 * 256));
    if (!st.cylinder) st.cylinder = static_cast<cylinder_entry*>(mem_get(256 * 256 * sizeof(cylinder_entry)));
    if (!st.morph_table || !st.ramp || !st.cylinder) return 0;
    for (int i = 0; i < 512; ++i) st.morph_table[i] = static_cast<float>(32 - std::sin(i * TURN_128) * 44);
    for (int i = 0; i < 1024; ++i) st.twist_sine[i] = static_cast<float>(std::sin(i * TURN_1024));
    // Ramp rows 0..127 from black up to the colour v, rows 128..254 from v up to nearly white, by 1/128.
    for (int v = 0; v < 256; ++v) {
        double a = 0, b = v;
        for (int r = 0; r < 128; ++r, a += v * 0.0078125) st.ramp[r * 256 + v] = static_cast<uint8_t>(trunc_sat(a));
        for (int r = 128; r < 255; ++r, b += (256 - v) * 0.0078125) st.ramp[r * 256 + v] = static_cast<uint8_t>(trunc_sat(b));
    }
    // Row y: a half cylinder of radius y/2 about offset 128, texture column k/8 round it, brightest in the
    // middle. Later k overwrite earlier ones. Ramp rows past 254 (radius rows above 133, never drawn) are
    // held at 254.
    std::fill(st.cylinder, st.cylinder + 256 * 256, cylinder_entry{0, 0});
    for (int y = 0; y < 256; ++y)
        for (int k = 0; k < 1024; ++k) {
            int x = std::clamp(trunc_sat(std::sin((k - 512) * TURN_2048) * y * 0.5 + 128), 0, 255);
            int r = std::clamp(trunc_sat(std::sin(k * TURN_2048) * y * 1.9), 0, 254);
            st.cylinder[y * 256 + x] = cylinder_entry{static_cast<uint8_t>(k / 8), static_cast<uint8_t>(r)};
        }
    return 1;
}

uint8_t morph_ramp(int row, int v) { return st.ramp[std::clamp(row, 0, 254) * 256 + (v & 255)]; }

morph_cylinder_entry morph_cylinder(int y, int x)
{
    const cylinder_entry& e = st.cylinder[(y & 255) * 256 + (x & 255)];
    return {e.u, e.ramp};
}

float morph_factor(int n) { return st.morph_table[std::clamp(n, 0, 511)]; }

int morph_index(double t)
{
    float tf = static_cast<float>(t);
    return std::clamp(trunc_sat(static_cast<double>(tf) * 10), 0, 511);
}

void morph_rotozoom(pixmap* frame, const uint32_t* texture, double phi, bool half_resolution)
{
    double A = std::sin(phi * TURN_256);
    uint32_t u0 = static_cast<uint32_t>(trunc_sat(A * 64 + 128) & 255) << 8;
    uint32_t v0 = static_cast<uint32_t>(trunc_sat(std::cos(phi * TURN_128) * 64 + 128) & 255) << 8;
    double psi = phi * TURN_96;
    int32_t du = static_cast<int16_t>(trunc_sat(A * 0.5 * std::cos(psi) * 1024));
    int32_t dv = static_cast<int16_t>(trunc_sat(A * 0.5 * std::sin(psi) * 1024));
    uint32_t* px = frame->pixels;
    if (!half_resolution) {
        // Key mode: half steps; only pixels whose whole word is the key take a texel. 8.8 coordinates wrap
        // in unsigned arithmetic, only bits 8-15 are read.
        uint32_t su = static_cast<uint32_t>(du >> 1), sv = static_cast<uint32_t>(dv >> 1);
        for (int r = 0; r < H; ++r) {
            uint32_t u = u0, v = v0;
            uint32_t* row = px + r * W;
            for (int c = 0; c < W; ++c) {
                if (row[c] == MORPH_KEY) row[c] = texture[((v >> 8) & 255) * 256 + ((u >> 8) & 255)];
                u += su;
                v += sv;
            }
            u0 += sv;
            v0 -= su;
        }
        return;
    }
    uint32_t su = static_cast<uint32_t>(du), sv = static_cast<uint32_t>(dv);
    for (int r = 0; r < H / 2; ++r) {
        uint32_t u = u0, v = v0;
        uint32_t* row = px + 2 * r * W;
        for (int c = 0; c < W / 2; ++c) {
            uint32_t t = texture[((v >> 8) & 255) * 256 + ((u >> 8) & 255)];
            row[2 * c] = row[2 * c + 1] = row[W + 2 * c] = row[W + 2 * c + 1] = t;
            u += su;
            v += sv;
        }
        u0 += sv;
        v0 -= su;
    }
}

bool morph_facing(const vec3& a, const vec3& b, const vec3& c)
{
    double cross = (static_cast<double>(c.y) - a.y) * (static_cast<double>(b.x) - a.x) -
                   (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
    return cross > 0;
}

bool morph_draw_object(pixmap* frame, const morph_body& b, float a, int rx, int ry, int rz, double px, double py)
{
    if (py > 400) return false;
    mem_set32(b.depth, FAR_DEPTH, PIXELS);
    mat3 m = mat3_rotation(rx, ry, rz);
    const int n = b.from->vertex_count;
    const double k = 0.015625 * a;
    for (int i = 0; i < n; ++i) {
        const vec3 &p1 = b.from->positions[i], &p2 = b.to->positions[i];
        const vec3 &n1 = b.from->normals[i], &n2 = b.to->normals[i];
        vec3 p{static_cast<float>(p1.x + (static_cast<double>(p2.x) - p1.x) * k),
               static_cast<float>(p1.y + (static_cast<double>(p2.y) - p1.y) * k),
               static_cast<float>(p1.z + (static_cast<double>(p2.z) - p1.z) * k)};
        vec3 q{static_cast<float>(n1.x + (static_cast<double>(n2.x) - n1.x) * k),
               static_cast<float>(n1.y + (static_cast<double>(n2.y) - n1.y) * k),
               static_cast<float>(n1.z + (static_cast<double>(n2.z) - n1.z) * k)};
        p = mat3_mul_vec(m, p);
        b.normals[i] = mat3_mul_vec(m, q);
        project_point(p, 0, 0, 1050, 400);
        p.x = static_cast<float>(p.x + px);
        p.y = static_cast<float>(p.y + py);
        b.positions[i] = p;
    }
    for (int f = 0; f < b.from->face_count; ++f) {
        const mesh_face& face = b.from->faces[f];
        const int idx[3] = {face.i0, face.i1, face.i2};
        const vec3 &A = b.positions[idx[0]], &B = b.positions[idx[1]], &C = b.positions[idx[2]];
        if (!morph_facing(A, B, C)) continue;
        tri_vertex t[3] = {};
        for (int j = 0; j < 3; ++j) {
            const vec3 &p = b.positions[idx[j]], &q = b.normals[idx[j]];
            t[j].x = whole_fixed(p.x);
            t[j].y = whole_fixed(p.y);
            t[j].z = whole_fixed(p.z);
            t[j].u = whole_fixed((static_cast<double>(q.x) + 1) * 128);
            t[j].v = whole_fixed((static_cast<double>(q.y) + 1) * 128);
        }
        draw_triangle(t, frame->pixels, b.depth, b.envmap);
    }
    return true;
}

void morph_twister(pixmap* frame, const uint32_t* texture, int rows, int offset, int phase_now)
{
    if (offset > 159 || offset < 0) return;
    const float* S = st.twist_sine;
    const int P = phase_now, Q = (-3 * P) & 511;
    float F = 0;
    rows = std::min(rows, H);
    for (int i = 0; i < rows; ++i) {
        // The radius row 60..120 of the cylinder, the texture rows it advances, wobble, twist and scroll.
        int c = trunc_sat(16.0 * S[(4 * Q + 8 * i) & 1023] + 14.0 * S[(4 * i - 4 * P) & 1023] + 90);
        F = static_cast<float>(F + 280.0 / (c + 100));
        int f = trunc_sat(F);
        int w = trunc_sat(9.0 * S[(4 * (f + P)) & 1023] + 14.0 * S[(2 * Q + 2 * i) & 1023]);
        int U = trunc_sat(48.0 * S[(4 * i) & 1023] + 128.0 * S[(4 * P) & 1023]) & 127;
        int V = (f - trunc_sat(-256.0 * S[(2 * P) & 1023])) & 127;
        uint32_t* row = frame->pixels + i * W;
        const cylinder_entry* T = st.cylinder + c * 256;
        // The column starts where a key-coloured window begins (bytes 0-2 only).
        int x = 160 + offset, tc = w + 47;
        while (x < W && (row[x] & 0xFFFFFF) != MORPH_KEY) ++x, ++tc;
        while (x < W) {
            cylinder_entry e = T[tc & 255];
            if (e.ramp == 0) {
                ++x, ++tc;
                continue;
            }
            uint32_t texel = texture[V * 256 + U + e.u];
            const uint8_t* R = st.ramp + e.ramp * 256;
            uint32_t lit = R[texel & 0xFF] | R[(texel >> 8) & 0xFF] << 8 | static_cast<uint32_t>(R[(texel >> 16) & 0xFF]) << 16;
            row[x] = (row[x] & 0xFF000000u) | lit;
            if (x + 1 < W) row[x + 1] = (row[x + 1] & 0xFF000000u) | lit;
            x += 2, tc += 2;
        }
    }
}

void morph_text(pixmap* frame, const uint8_t* g, int line)
{
    if (line < 0 || line > 11) return;
    const rect& r = text_rects[line];
    if (r.x0 < 0) return;
    // One row more than the rectangle holds.
    for (int y = 0; y <= r.y1 - r.y0 + 1; ++y) {
        const uint8_t* src = g + GLYPH_HEADER + (r.y0 + y) * GLYPH_PITCH + r.x0;
        uint32_t* dst = frame->pixels + (2 + y) * W + 2;
        for (int x = 0; x <= r.x1 - r.x0; ++x)
            if (src[x]) dst[x] = TEXT_COLOUR;
    }
}

int morph_glyph_bytes_needed()
{
    int need = 0;
    for (const rect& r : text_rects)
        if (r.x0 >= 0) need = std::max(need, GLYPH_HEADER + (r.y1 + 1) * GLYPH_PITCH + r.x1 + 1);
    return need;
}

namespace {

// Spans of the key colour from row `start` towards row `end` (exclusive), each trunc(|b - a| + 1) pixels
// from column trunc(a); the ends move by da and db a row. What lies outside the picture is not written.
void fill_spans(pixmap* pic, int start, int end, double a, double b, double da, double db)
{
    const int step = start < end ? 1 : -1;
    for (int y = start; y != end; y += step, a += da, b += db) {
        if (y < 0 || y >= pic->height) continue;
        int x0 = trunc_sat(a);
        int64_t count = trunc_sat(std::fabs(b - a) + 1);
        int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x0) + count, pic->width);
        uint32_t* row = pic->pixels + static_cast<int64_t>(y) * pic->width;
        for (int64_t x = std::max(x0, 0); x < x1; ++x) row[x] = MORPH_KEY;
    }
}

} // namespace

void morph_fill_triangle(pixmap* pic, morph_point A, morph_point B, morph_point C)
{
    double d1 = std::fabs(B.y - A.y), d2 = std::fabs(C.y - A.y);
    if (!(d1 >= 1) || !(d2 >= 1)) return;
    fill_spans(pic, trunc_sat(A.y), trunc_sat(C.y), A.x, A.x, (B.x - A.x) / d1, (C.x - A.x) / d2);
    d1 = std::fabs(A.y - B.y);
    double d3 = std::fabs(C.y - B.y);
    if (!(d1 >= 1) || !(d3 >= 1)) return;
    fill_spans(pic, trunc_sat(B.y), trunc_sat(C.y + 1), B.x, B.x, (A.x - B.x) / d1, (C.x - B.x) / d3);
}

void morph_wipe_step(pixmap* pic, morph_wipe& w, double beats)
{
    if (w.done) return;
    if (w.angle > 64) {
        w.done = true;
        return;
    }
    double theta = w.angle * TURN_256;
    morph_point next{std::sin(theta) * 212, 240 - std::cos(theta) * 210};
    morph_fill_triangle(pic, {0, 239}, w.previous, next);
    w.previous = next;
    w.angle = beats * 10;
}

void morph_band(pixmap* frame, int rows)
{
    rows = std::clamp(rows, 0, H - BAND_TOP);
    uint32_t* p = frame->pixels + BAND_TOP * W;
    for (int i = 0; i < rows * W; ++i) p[i] &= 0xFFFF00FFu;
}

void morph_bounce(pixmap* frame, const pixmap* pic, int x, int row)
{
    for (int y = 0; y < pic->height; ++y) {
        if (row + y < 0 || row + y >= H) continue;
        const uint32_t* src = pic->pixels + y * pic->width;
        uint32_t* dst = frame->pixels + (row + y) * W;
        for (int c = 0; c < pic->width; ++c) {
            int64_t sx = static_cast<int64_t>(x) + c;
            if (sx < 0) continue;
            if (sx >= W) break;
            if ((src[c] & 0xFF) != 255) dst[sx] = src[c];
        }
    }
}

void morph_release()
{
    for (void* b : {static_cast<void*>(st.morph_table), static_cast<void*>(st.ramp), static_cast<void*>(st.cylinder),
                    static_cast<void*>(st.glyphs), static_cast<void*>(st.twist_tex), static_cast<void*>(st.body.positions),
                    static_cast<void*>(st.body.normals), static_cast<void*>(st.body.depth)})
        mem_release_if(b);
    for (pixmap* p : {st.bounce_pic, st.background, st.roto_tex, st.envmap}) pixmap_release(p);
    mesh_release(st.shape1);
    mesh_release(st.shape2);
    st = morph_state{};
}

int morph_init()
{
    morph_release();
    if (!morph_build_tables()) {
        morph_release();
        return 0;
    }

    st.bounce_pic = tga_load("LILPIC_B.TGA");
    st.background = tga_load("BGPIC2.TGA");
    st.roto_tex = tga_load("GBSCALE.TGA");
    st.envmap = tga_load("ENVMAP.TGA");
    int glyph_size = 0;
    st.glyphs = io_load("GRTTXT.SCX", &glyph_size);
    if (!st.bounce_pic || !st.background || !st.roto_tex || !st.envmap || !st.glyphs) return refuse("Couldn't load..");
    // Refuse only what the frame would read outside of. The background is copied as 76800 pixels and the
    // zoom reads up to row 239, column 319 at the picture's own width; the textures are read as 65536
    // texels, 256 a row; the text reads one glyph row past its lowest rectangle. Larger pictures are
    // read in part; the bouncing picture is clipped to the frame whatever its size.
    const int64_t bg_w = st.background->width, bg_pixels = bg_w * st.background->height;
    if (bg_pixels < PIXELS || (H - 1) * bg_w + (W - 1) >= bg_pixels)
        return refuse("BGPIC2.TGA is smaller than 320 x 240.");
    if (static_cast<int64_t>(st.roto_tex->width) * st.roto_tex->height < 256 * 256)
        return refuse("GBSCALE.TGA has fewer than 256 x 256 texels.");
    if (static_cast<int64_t>(st.envmap->width) * st.envmap->height < 256 * 256)
        return refuse("ENVMAP.TGA has fewer than 256 x 256 texels.");
    if (glyph_size < morph_glyph_bytes_needed()) return refuse("GRTTXT.SCX is too short for its text.");

    st.shape1 = mesh_load("OBJ_1.V3O", ".\\");
    if (!st.shape1) return refuse("Couldn't load..");
    st.shape2 = mesh_load("OBJ_2.V3O", ".\\");
    if (!st.shape2) return refuse("Couldn't load..");
    // The morph reads as many vertices of the second shape as the first has; more are left unused.
    if (st.shape2->vertex_count < st.shape1->vertex_count) return refuse("OBJ_2.V3O has fewer vertices than OBJ_1.V3O.");
    for (mesh* m : {st.shape1, st.shape2}) {
        mesh_center(m);
        mesh_normals(m);
        mesh_scale(m, 128, 128, 128);
    }

    const size_t n = static_cast<size_t>(std::max(st.shape1->vertex_count, 1));
    st.body.from = st.shape1;
    st.body.to = st.shape2;
    st.body.envmap = st.envmap->pixels;
    st.body.positions = static_cast<vec3*>(mem_get(n * sizeof(vec3)));
    st.body.normals = static_cast<vec3*>(mem_get(n * sizeof(vec3)));
    st.body.depth = static_cast<int32_t*>(mem_get(PIXELS * sizeof(int32_t)));
    if (!st.body.positions || !st.body.normals || !st.body.depth) return refuse("out of memory.");

    int twist_size = 0;
    st.twist_tex = reinterpret_cast<uint32_t*>(io_load("TWISTTEX.32B", &twist_size));
    if (st.twist_tex && twist_size < TWIST_TEX_W * TWIST_TEX_ROWS * 4) {
        mem_release(st.twist_tex);
        st.twist_tex = nullptr;
    }
    if (!st.twist_tex) std::printf("Coulnd't load twisttex.32b\n");
    return 1;
}

void morph_frame(pixmap* frame)
{
    latch_time(st.part_start);
    const double t = beats_since_exact(st.part_start);
    int s = 0;
    if (st.phase == 1) {
        mem_copy32(frame->pixels, st.background->pixels, PIXELS);
        if (!morph_draw_object(frame, st.body, morph_factor(st.morph_n), st.ax, st.ay, st.az, st.ox, st.oy)) st.object_gone = true;
        if (st.twist_tex) morph_twister(frame, st.twist_tex, st.twist_rows, st.twist_offset, st.twist_phase);
        morph_text(frame, st.glyphs, st.text_line);
        move_object();
        latch_time(st.roto_start);
        morph_rotozoom(frame, st.roto_tex->pixels, beats_since_exact(st.roto_start) * 10, st.wipe.done);
        time_twister();
        advance_text();
        if (st.text_done) {
            latch_time(st.wipe_start);
            morph_wipe_step(st.background, st.wipe, beats_since_exact(st.wipe_start));
        }
        if (st.wipe.done) final_effect(frame);
    } else {
        zoom_background(frame);
        latch_time(st.zoom_start);
        s = trunc_sat(beats_since_exact(st.zoom_start) * 10);
        if (s > 32) {
            st.zoom_x0 = 0, st.zoom_y0 = 0, st.zoom_x1 = W, st.zoom_y1 = H;
        } else {
            st.zoom_x0 = 0, st.zoom_y0 = 100 - 3.125 * s, st.zoom_x1 = 10 + 9.6875 * s, st.zoom_y1 = 240;
        }
        latch_time(st.roto_start);
        morph_rotozoom(frame, st.roto_tex->pixels, beats_since_exact(st.roto_start) * 10, st.wipe.done);
    }
    if (s > 32) st.phase = 1;
    st.morph_n = morph_index(t);
}
