// Landscape. A picture dissolves in over the previous part's last image in 20x16 blocks, each flashing up
// bright and settling; then a height map wrapped round a turning drum of 32 slices is drawn over it as
// coloured vertical spans, uncovered from the left, swaying and zooming with the beat, and at the end it
// sinks out of view while the frame fades to black.
#include <cmath>
#include <initializer_list>

#include "image/tga.h"
#include "math/fixed.h"
#include "math/vecmath.h"
#include "parts/landscape_internal.h"
#include "parts/part.h"

namespace {

struct slice_entry {
    int32_t h;  // height 32..95
    int32_t r;  // colour-map row
    int32_t k;  // colour-map column
};

struct landscape_state {
    pixmap *hmap_pic = nullptr, *cmap_pic = nullptr, *united_pic = nullptr;
    uint8_t* fade_tab = nullptr;
    float slice_dir_y[LAND_SLICES] = {};
    slice_entry slice_store[LAND_SLICES][LAND_MAP] = {};
    int ring_head = 0;  // slice_store index of the first slice in drawing order
    int32_t column_prev[SCREEN_W] = {};
    int32_t block_order[LAND_BLOCKS] = {};
    int32_t block_level[LAND_BLOCKS] = {};
    int land_frame = 0, reveal_cols = 0;
    bool intro = true, fading = false;
    int32_t part_start = 0, fade_start = 0;
    float sink = 120.0f;
};
landscape_state st;

// Picture pixel (x, y) for pictures whose size the initialiser checked.
uint32_t at(const pixmap* p, int x, int y) { return p->pixels[y * p->width + x]; }

bool sized(const pixmap* p, int w, int h) { return p && p->width == w && p->height == h; }

void make_block_order()
{
    bool taken[LAND_BLOCKS] = {};
    for (int i = 0; i < LAND_BLOCKS; ++i) {
        // 0.007812738425855281 = 256/32767: 0..256, where 256 counts as taken.
        int v = static_cast<int>(demo_rand() * 0.007812738425855281);
        while (v >= LAND_BLOCKS || taken[v]) v = v >= LAND_BLOCKS - 1 ? 0 : v + 1;
        taken[v] = true;
        st.block_order[i] = v;
    }
}

} // namespace

void landscape_release()
{
    for (pixmap* p : {st.hmap_pic, st.cmap_pic, st.united_pic}) pixmap_release(p);
    mem_release_if(st.fade_tab);
    st = landscape_state{};
}

int landscape_init()
{
    landscape_release();
    st.hmap_pic = tga_load("HMAP.tga");
    st.cmap_pic = tga_load("CMAP.tga");
    st.united_pic = tga_load("UNITED.tga");
    // Rows 32..63 run from the picture itself up to near white.
    st.fade_tab = build_fade_table(255, 0);
    // The maps are addressed by byte (256x256) and the picture is copied over the whole frame.
    if (!sized(st.hmap_pic, LAND_MAP, LAND_MAP) || !sized(st.cmap_pic, LAND_MAP, LAND_MAP) ||
        !sized(st.united_pic, SCREEN_W, SCREEN_H) || !st.fade_tab) {
        landscape_release();
        return 0;
    }
    // 0.10134169850289655 = 2 pi / 62: slice 0 faces down (+1), slice 31 up (-1).
    for (int s = 0; s < LAND_SLICES; ++s) {
        double a = s * 0.10134169850289655;
        vec3 v{0.0f, static_cast<float>(64 * std::cos(a)), static_cast<float>(64 * std::sin(a))};
        vec3_normalize(v);
        st.slice_dir_y[s] = v.y;
    }
    make_block_order();
    for (int32_t& l : st.block_level) l = 63;
    return 1;
}

const int32_t* landscape_block_order() { return st.block_order; }

void landscape_dissolve(pixmap* frame, int n)
{
    if (n < 0) n = 0;
    if (n > LAND_BLOCKS) n = LAND_BLOCKS;
    for (int i = 0; i < n; ++i)
        if (st.block_level[st.block_order[i]] != -1) --st.block_level[st.block_order[i]];
    for (int i = 0; i < n; ++i) {
        int a = st.block_order[i];
        int lv = st.block_level[a];
        if (lv == -1) continue;
        if (lv < 32) {
            lv = 32;
            st.block_level[a] = -1;
        } else if (lv > 63) {
            lv = 63;
        }
        const uint8_t* row = st.fade_tab + lv * 256;
        int y0 = LAND_BLOCK_H * (a % 15), x0 = LAND_BLOCK_W * ((a / 15) % 16);
        for (int y = y0; y < y0 + LAND_BLOCK_H; ++y)
            for (int x = x0; x < x0 + LAND_BLOCK_W; ++x) {
                uint32_t p = at(st.united_pic, x, y);
                frame->pixels[y * SCREEN_W + x] = row[p & 0xFF] | row[(p >> 8) & 0xFF] << 8 |
                                                  row[(p >> 16) & 0xFF] << 16 | (p & 0xFF000000u);
            }
    }
}

void landscape_drum(pixmap* frame, int left, int right, int centre, int w)
{
    if (w > SCREEN_W) w = SCREEN_W;
    for (int j = 0; j < LAND_MAP; ++j) st.column_prev[j] = -1;  // columns 256..319 keep the last frame's

    // The newest slice, last in the ring, takes map row land_frame + 31.
    slice_entry* newest = st.slice_store[(st.ring_head + LAND_SLICES - 1) & (LAND_SLICES - 1)];
    int q = (st.land_frame + 31) & 255;
    for (int k = 0; k < LAND_MAP; ++k) {
        int h = static_cast<int>((at(st.hmap_pic, k, q) & 0xFF) >> 2) + 32;
        int r = static_cast<int>(st.land_frame + 128.0 + h * static_cast<double>(st.slice_dir_y[LAND_SLICES - 1])) & 255;
        newest[k] = {h, r, k};
    }

    float persp = static_cast<float>(320.0 / (right - left));
    // 16.16 map columns per screen column; 0.003125 = 1/320.
    uint32_t step = static_cast<uint32_t>(fixed_from((right - left) * 65536.0 * 0.003125, 0));
    uint32_t* px = frame->pixels;
    for (int s = 0; s < LAND_SLICES; ++s) {
        const slice_entry* slice = st.slice_store[(st.ring_head + s) & (LAND_SLICES - 1)];
        float qs = persp * st.slice_dir_y[s];
        uint32_t u = static_cast<uint32_t>(left) << 16;
        for (int j = 0; j < w; ++j) {
            const slice_entry& e = slice[(u >> 16) & 255];
            int y = trunc_sat(e.h * static_cast<double>(qs) + centre);
            int prev = st.column_prev[j];
            if (prev > y) {
                int top = y < 0 ? 0 : (y > SCREEN_H ? SCREEN_H : y);
                int end = prev > SCREEN_H ? SCREEN_H : prev;
                if (top < end) {
                    uint32_t colour = at(st.cmap_pic, e.k, e.r);
                    for (uint32_t* p = px + top * SCREEN_W + j; top < end; ++top, p += SCREEN_W) *p = colour;
                }
            }
            st.column_prev[j] = y;
            u += step;
        }
    }
    st.ring_head = (st.ring_head + 1) & (LAND_SLICES - 1);  // the first slice becomes the last
}

void landscape_frame(pixmap* frame)
{
    if (st.part_start == 0) {
        st.part_start = clock_ms;
        mem_set32(spare_frame->pixels, 0, SCREEN_W * SCREEN_H);
    }
    float beats = beats_since(st.part_start);

    if (st.intro) {
        // 25.600000381469727 is 25.6 as a 32-bit float: 256 entries over 10 beats. The count is whole
        // first; the drum begins once it passes 256, so a product of 256.5 is still a dissolve frame.
        int n = trunc_sat(beats * 25.600000381469727);
        if (n < 0) n = 0;
        if (n > LAND_BLOCKS) {
            n = LAND_BLOCKS;
            st.intro = false;
            st.part_start = clock_ms;  // the drum counts its beats from here
        }
        landscape_dissolve(frame, n);
        return;
    }

    mem_copy32(frame->pixels, st.united_pic->pixels, SCREEN_W * SCREEN_H);
    int right = trunc_sat(500.0 - std::sin(beats * (1.0 / 3.0)) * 100.0);
    int left = trunc_sat((std::sin(beats * 0.5) + 1.0) * 100.0);
    int centre = trunc_sat(std::cos(beats * 0.25) * 100.0 + st.sink);
    landscape_drum(frame, left, right, centre, st.reveal_cols);
    double cols = beats * 40.0;  // 40 columns a beat
    st.reveal_cols = cols >= SCREEN_W ? SCREEN_W : (cols > 0 ? static_cast<int>(cols) : 0);
    st.land_frame = (st.land_frame + 1) & 255;

    if (st.fading) {
        latch_time(st.fade_start);
        double fb = beats_since_exact(st.fade_start);
        st.sink = static_cast<float>(fb * fb * 50.0 + 120.0);  // sinks the drum from the next frame on
        double f = (fb - 3.0) * 0.2;  // no blend for 3 beats, then 0.2 a beat up to black
        if (f > 1.0) f = 1.0;
        if (f >= 0) crossfade_pixels(frame->pixels, spare_frame->pixels, frame->pixels, static_cast<float>(f), SCREEN_W * SCREEN_H);
    }
    if (beats > 65.0f) st.fading = true;
}
