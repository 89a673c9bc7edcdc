// Credits. Three role emblems follow one another in the middle of the screen, each cross-fading into the
// next, with a role strip under them doing the same and a heading at the top; a border of three
// rectangles round the middle shows a spiralling polar tunnel. The border grows out of the corners at
// the start and shrinks away at the end, when emblem and strip blur out to black. The first emblem
// rises into place drawn additively while the first strip fades in out of a heavy blur.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "image/tga.h"
#include "math/fixed.h"
#include "math/vecmath.h"
#include "parts/credits_internal.h"
#include "parts/part.h"

namespace {

constexpr int PORTRAIT_W = 160, PORTRAIT_H = 100, HEADING_W = 140, HEADING_H = 35, STRIP_W = 320, STRIP_H = 39;
constexpr int STRIP_ROW = 160, PORTRAIT_COLUMN = 80;
constexpr int HEADING_AT = 2 * SCREEN_W + 90;  // top-left (90, 2)

struct credits_state {
    pixmap *pic_a = nullptr, *pic_b = nullptr, *pic_c = nullptr, *pic_d = nullptr, *tunnel_tex = nullptr;
    pixmap *strip1 = nullptr, *strip2 = nullptr, *strip3 = nullptr;
    pixmap *blank_tex = nullptr, *blank_strip = nullptr, *blank_portrait = nullptr, *blank_heading = nullptr;
    pixmap *work_strip = nullptr, *work_portrait = nullptr, *work_heading = nullptr;
    int32_t* tunnel = nullptr;
    int32_t part_start = 0;
    int portrait_y = -50;  // the first emblem's vertical centre
    int portrait_top = 0;  // the top row of the emblem area
};
credits_state st;

bool sized(const pixmap* p, int w, int h) { return p && p->width == w && p->height == h; }

// Copies a portrait with its vertical centre at `portrait_y`: top row portrait_y - height / 2, column 80.
void copy_portrait(pixmap* frame, const pixmap* p, int height_from)
{
    st.portrait_top = st.portrait_y - height_from / 2;
    credits_copy(frame, p, PORTRAIT_COLUMN, st.portrait_top);
}

void copy_strip(pixmap* frame, const pixmap* strip) { credits_copy(frame, strip, 0, STRIP_ROW); }

} // namespace

int32_t credits_tunnel_entry(int x, int yy) { return st.tunnel[yy * SCREEN_W + x]; }

void credits_tunnel_fill(uint32_t* frame, const uint32_t* texture, credits_rect r, uint32_t offset)
{
    int x0 = r.x0 < 0 ? 0 : r.x0, x1 = r.x1 > SCREEN_W ? SCREEN_W : r.x1;
    int ya = r.y0 < 0 ? 0 : r.y0, yb = r.y1 > SCREEN_H ? SCREEN_H : r.y1;
    for (int row = ya; row < yb; ++row)
        for (int x = x0; x < x1; ++x)
            frame[row * SCREEN_W + x] = texture[(static_cast<uint32_t>(st.tunnel[row * SCREEN_W + x]) + offset) & 0xFFFF];
}

void credits_border(float b, credits_rect out[3])
{
    for (int i = 0; i < 3; ++i) out[i] = {0, 0, 0, 0};
    if (b <= 5) {
        double d = static_cast<double>(b) * b * b;
        int e = std::min(trunc_sat(2 * d), 160), f = std::min(trunc_sat(d), 75);
        out[0] = {0, 0, f, e};
        out[1] = {320 - f, 0, 320, e};
        out[2] = {0, 240 - std::min(e, 40), 320, 240};
    } else if (b < 21) {
        out[0] = {0, 0, 75, 160};
        out[1] = {245, 0, 320, 160};
        out[2] = {0, 200, 320, 240};
    } else if (b < 24) {
        double c = b - 21.0;
        int F = std::min(trunc_sat(c * c * c * c), 160), g = std::min(F, 75);
        out[0] = {0, 0, 75 - g, 160 - F};
        out[1] = {245 + g, 0, 320, 160 - F};
        out[2] = {0, F <= 40 ? 200 + F : 240, 320, 240};
    }
}

void credits_copy(pixmap* frame, const pixmap* picture, int x, int top)
{
    int w = picture->width < SCREEN_W - x ? picture->width : SCREEN_W - x;
    for (int r = 0; r < picture->height; ++r) {
        int row = top + r;
        if (row < 0 || row >= SCREEN_H) continue;
        mem_copy32(frame->pixels + row * SCREEN_W + x, picture->pixels + r * picture->width, static_cast<uint32_t>(w));
    }
}

void credits_release()
{
    for (pixmap* p : {st.pic_a, st.pic_b, st.pic_c, st.pic_d, st.tunnel_tex, st.strip1, st.strip2, st.strip3, st.blank_tex,
                      st.blank_strip, st.blank_portrait, st.blank_heading, st.work_strip, st.work_portrait, st.work_heading})
        pixmap_release(p);
    mem_release_if(st.tunnel);
    st = credits_state{};
}

int credits_init()
{
    credits_release();
    st.pic_a = tga_load("PIC_A.TGA");
    st.pic_b = tga_load("PIC_B.TGA");
    st.pic_c = tga_load("PIC_C.TGA");
    st.pic_d = tga_load("PIC_D.TGA");
    st.tunnel_tex = tga_load("PIC_E02.TGA");
    st.blank_tex = pixmap_create(256, 256, PIXMAP_CLEAR);
    st.blank_strip = pixmap_create(STRIP_W, STRIP_H, PIXMAP_CLEAR);
    st.blank_portrait = pixmap_create(PORTRAIT_W, PORTRAIT_H, PIXMAP_CLEAR);
    st.blank_heading = pixmap_create(HEADING_W, HEADING_H, PIXMAP_CLEAR);
    st.strip1 = tga_load("CREDITS1.TGA");
    st.strip2 = tga_load("CREDITS2.TGA");
    st.strip3 = tga_load("CREDITS3.TGA");
    // Every picture is read at its fixed size: the tunnel indexes 65536 texels, the cross-fades and copies
    // run over whole pictures of the sizes below.
    if (!sized(st.pic_a, PORTRAIT_W, PORTRAIT_H) || !sized(st.pic_b, PORTRAIT_W, PORTRAIT_H) ||
        !sized(st.pic_c, PORTRAIT_W, PORTRAIT_H) || !sized(st.pic_d, HEADING_W, HEADING_H) ||
        !sized(st.tunnel_tex, 256, 256) || !st.blank_tex || !st.blank_strip || !st.blank_portrait || !st.blank_heading ||
        !sized(st.strip1, STRIP_W, STRIP_H) || !sized(st.strip2, STRIP_W, STRIP_H) || !sized(st.strip3, STRIP_W, STRIP_H))
        return part_refuse(credits_release, "[credits]: error while loading pics..");
    st.work_strip = pixmap_create(STRIP_W, STRIP_H, PIXMAP_CLEAR);
    st.work_portrait = pixmap_create(PORTRAIT_W, PORTRAIT_H, PIXMAP_CLEAR);
    st.work_heading = pixmap_create(HEADING_W, HEADING_H, PIXMAP_CLEAR);
    // The frame writes into the work buffers: without them there is nothing to draw with.
    if (!st.work_strip || !st.work_portrait || !st.work_heading)
        return part_refuse(credits_release, "[credits]: error while making buffers..");
    st.tunnel = static_cast<int32_t*>(mem_get(SCREEN_W * SCREEN_H * 4));
    if (!st.tunnel) {  // no message of its own
        credits_release();
        return 0;
    }
    for (int yy = 0; yy < SCREEN_H; ++yy)
        for (int x = 0; x < SCREEN_W; ++x) {
            int dx = x - 160, dy = yy - 120;
            // 57.29747009277344 is 180/pi as a 32-bit float; 1.42424242 makes a half turn 256 units. The
            // centre, with no direction of its own, takes the angle of one radian: 81.
            int distance = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
            double radians = dx == 0 && dy == 0 ? 1.0 : std::atan2(static_cast<double>(dx), static_cast<double>(dy));
            int angle = static_cast<int>(radians * 57.29747009277344 * 1.42424242);
            st.tunnel[yy * SCREEN_W + x] = distance * 256 + angle;
        }
    return 1;
}

void credits_frame(pixmap* frame)
{
    if (st.part_start == 0) {
        st.part_start = clock_ms;
        mem_set32(spare_frame->pixels, 0, SCREEN_W * SCREEN_H);
    }
    double beats = beats_since_exact(st.part_start);
    float b = static_cast<float>(beats * 2 / 3);
    // The tunnel's turn: ten table units per unit of b, low 16 bits.
    uint32_t T = static_cast<uint32_t>(fixed_from(beats * 2 / 3 * 10, 0));
    uint32_t* px = frame->pixels;

    if (b > 3 && b < 21) {
        blur_rows(px + HEADING_AT, st.pic_d->pixels, 0, HEADING_W, HEADING_H);
    } else if (b >= 21 && b < 24) {
        float c = b - 21;
        crossfade_pixels(st.work_heading->pixels, st.blank_heading->pixels, st.pic_d->pixels, c / 3, HEADING_W * HEADING_H);
        blur_rows(px + HEADING_AT, st.work_heading->pixels, 2 * trunc_sat(c * 20.0), HEADING_W, HEADING_H);
    }

    credits_rect border[3];
    credits_border(b, border);
    if (b < 21)
        for (const credits_rect& r : border) credits_tunnel_fill(px, st.tunnel_tex->pixels, r, T);

    bool rising = false;
    if (b <= 5) {
        crossfade_pixels(st.work_strip->pixels, st.strip1->pixels, st.blank_strip->pixels, static_cast<float>(b * 0.2),
                         STRIP_W * STRIP_H);
        st.portrait_y = trunc_sat(b * 28.0 - 50);
        int n = trunc_sat(200 - b * 41.0);
        blur_rows(px + STRIP_ROW * SCREEN_W, st.work_strip->pixels, 2 * (n > 0 ? std::min(n, 200) : 0), STRIP_W, STRIP_H);
        rising = true;
    } else if (b < 9) {
        copy_strip(frame, st.strip1);
        rising = true;
    } else if (b < 12) {
        float d = (b - 9) / 3;
        crossfade_pixels(st.work_portrait->pixels, st.pic_b->pixels, st.pic_a->pixels, d, PORTRAIT_W * PORTRAIT_H);
        crossfade_pixels(st.work_strip->pixels, st.strip2->pixels, st.strip1->pixels, d, STRIP_W * STRIP_H);
        copy_portrait(frame, st.work_portrait, st.pic_a->height);
        copy_strip(frame, st.work_strip);
    } else if (b < 15) {
        copy_portrait(frame, st.pic_b, st.pic_b->height);
        copy_strip(frame, st.work_strip);
    } else if (b < 18) {
        float d = (b - 15) / 3;
        crossfade_pixels(st.work_portrait->pixels, st.pic_c->pixels, st.pic_b->pixels, d, PORTRAIT_W * PORTRAIT_H);
        crossfade_pixels(st.work_strip->pixels, st.strip3->pixels, st.strip2->pixels, d, STRIP_W * STRIP_H);
        copy_portrait(frame, st.work_portrait, st.pic_c->height);
        copy_strip(frame, st.work_strip);
    } else if (b < 21) {
        copy_portrait(frame, st.pic_c, st.pic_c->height);
        copy_strip(frame, st.strip3);
    } else if (b < 24) {
        float c = b - 21, d = c / 3;
        crossfade_pixels(st.work_portrait->pixels, st.blank_portrait->pixels, st.pic_c->pixels, d, PORTRAIT_W * PORTRAIT_H);
        crossfade_pixels(st.work_strip->pixels, st.blank_strip->pixels, st.strip3->pixels, d, STRIP_W * STRIP_H);
        float b10 = b * 10;
        int n = 2 * trunc_sat(b10 - 120.0);
        // The emblem area may lie partly off screen (its last copy follows the clock): blur only its rows
        // inside the frame.
        int first = st.portrait_top < 0 ? -st.portrait_top : 0, last = std::min(PORTRAIT_H, SCREEN_H - st.portrait_top);
        if (first < last)
            blur_rows(px + (st.portrait_top + first) * SCREEN_W + PORTRAIT_COLUMN, st.work_portrait->pixels + first * PORTRAIT_W, n,
                      PORTRAIT_W, last - first);
        blur_rows(px + STRIP_ROW * SCREEN_W, st.work_strip->pixels, n, STRIP_W, STRIP_H);
        for (const credits_rect& r : border) credits_tunnel_fill(px, st.tunnel_tex->pixels, r, T);
    }

    // The first emblem at natural size, rising from row -50 to 90 over b = 0..5.
    if (rising) draw_sprite_add(px, st.pic_a->pixels, st.pic_a->width, st.pic_a->height, 160, st.portrait_y, 1.0f);
}
