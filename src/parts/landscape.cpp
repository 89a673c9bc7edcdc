// Landscape. A picture dissolves in over the previous part's last image in 20x16 blocks, each flashing up
// bright and settling; then a height map wrapped round a turning drum of 32 slices is drawn over it as
// coloured vertical spans, uncovered from the left, swaying and zooming with the beat, and at the end it
// sinks out of view while the frame fades to black.
#include <cmath>

#include "image/tga.h"
#include "math/fixed.h"
#include "math/random.h"
#include "math/vecmath.h"
#include "parts/landscape_internal.h"
#include "parts/parts.h"
#include "parts/timing.h"
#include "shell/shell.h"

namespace {

struct slice_entry {
    int32_t h;  // height 32..95
    int32_t r;  // colour-map row
    int32_t k;  // colour-map column
};

pixmap *hmap_pic, *cmap_pic, *united_pic;
uint8_t* fade_tab;
float slice_dir_y[LAND_SLICES];
slice_entry slice_store[LAND_SLICES][LAND_MAP];
int ring_head;  // slice_store index of the first slice in drawing order
int32_t column_prev[SCREEN_W];
int32_t block_order[LAND_BLOCKS];
int32_t block_level[LAND_BLOCKS];
int land_frame, reveal_cols;
bool intro, fading;
int32_t part_start, fade_start;
float sink;

// trunc(v) as an int, held inside +-2^30 (what cannot be a number gives 0): the drum's lines come from
// the clock and a growing sink, and a cast of an out-of-range double is undefined.
int clamp_trunc(double v)
{
    if (!(v == v)) return 0;
    if (v > 1073741824.0) return 1073741824;
    if (v < -1073741824.0) return -1073741824;
    return static_cast<int>(v);
}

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
        block_order[i] = v;
    }
}

} // namespace

int landscape_init()
{
    hmap_pic = tga_load("HMAP.tga");
    cmap_pic = tga_load("CMAP.tga");
    united_pic = tga_load("UNITED.tga");
    // The maps are addressed by byte (256x256) and the picture is copied over the whole frame.
    if (!sized(hmap_pic, LAND_MAP, LAND_MAP) || !sized(cmap_pic, LAND_MAP, LAND_MAP) ||
        !sized(united_pic, SCREEN_W, SCREEN_H)) {
        pixmap_release(hmap_pic);
        pixmap_release(cmap_pic);
        pixmap_release(united_pic);
        hmap_pic = cmap_pic = united_pic = nullptr;
        return 0;
    }
    land_frame = 0;
    // Rows 32..63 run from the picture itself up to near white.
    fade_tab = build_fade_table(255, 0);
    if (!fade_tab) return 0;
    // 0.10134169850289655 = 2 pi / 62: slice 0 faces down (+1), slice 31 up (-1).
    for (int s = 0; s < LAND_SLICES; ++s) {
        double a = s * 0.10134169850289655;
        vec3 v{0.0f, static_cast<float>(64 * std::cos(a)), static_cast<float>(64 * std::sin(a))};
        vec3_normalize(v);
        slice_dir_y[s] = v.y;
    }
    for (auto& slice : slice_store)
        for (slice_entry& e : slice) e = {0, 0, 0};
    ring_head = 0;
    for (int32_t& c : column_prev) c = 0;
    make_block_order();
    for (int32_t& l : block_level) l = 63;
    reveal_cols = 0;
    intro = true;
    fading = false;
    part_start = fade_start = 0;
    sink = 120.0f;
    return 1;
}

const int32_t* landscape_block_order() { return block_order; }

void landscape_dissolve(pixmap* frame, int n)
{
    if (n < 0) n = 0;
    if (n > LAND_BLOCKS) n = LAND_BLOCKS;
    for (int i = 0; i < n; ++i)
        if (block_level[block_order[i]] != -1) --block_level[block_order[i]];
    for (int i = 0; i < n; ++i) {
        int a = block_order[i];
        int lv = block_level[a];
        if (lv == -1) continue;
        if (lv < 32) {
            lv = 32;
            block_level[a] = -1;
        } else if (lv > 63) {
            lv = 63;
        }
        const uint8_t* row = fade_tab + lv * 256;
        int y0 = LAND_BLOCK_H * (a % 15), x0 = LAND_BLOCK_W * ((a / 15) % 16);
        for (int y = y0; y < y0 + LAND_BLOCK_H; ++y)
            for (int x = x0; x < x0 + LAND_BLOCK_W; ++x) {
                uint32_t p = at(united_pic, x, y);
                frame->pixels[y * SCREEN_W + x] = row[p & 0xFF] | row[(p >> 8) & 0xFF] << 8 |
                                                  row[(p >> 16) & 0xFF] << 16 | (p & 0xFF000000u);
            }
    }
}

void landscape_drum(pixmap* frame, int left, int right, int centre, int w)
{
    if (w > SCREEN_W) w = SCREEN_W;
    for (int j = 0; j < LAND_MAP; ++j) column_prev[j] = -1;  // columns 256..319 keep the last frame's

    // The newest slice, last in the ring, takes map row land_frame + 31.
    slice_entry* newest = slice_store[(ring_head + LAND_SLICES - 1) & (LAND_SLICES - 1)];
    int q = (land_frame + 31) & 255;
    for (int k = 0; k < LAND_MAP; ++k) {
        int h = static_cast<int>((at(hmap_pic, k, q) & 0xFF) >> 2) + 32;
        int r = static_cast<int>(land_frame + 128.0 + h * static_cast<double>(slice_dir_y[LAND_SLICES - 1])) & 255;
        newest[k] = {h, r, k};
    }

    float persp = static_cast<float>(320.0 / (right - left));
    // 16.16 map columns per screen column; 0.003125 = 1/320.
    uint32_t step = static_cast<uint32_t>(fixed_from((right - left) * 65536.0 * 0.003125, 0));
    uint32_t* px = frame->pixels;
    for (int s = 0; s < LAND_SLICES; ++s) {
        const slice_entry* slice = slice_store[(ring_head + s) & (LAND_SLICES - 1)];
        float qs = persp * slice_dir_y[s];
        uint32_t u = static_cast<uint32_t>(left) << 16;
        for (int j = 0; j < w; ++j) {
            const slice_entry& e = slice[(u >> 16) & 255];
            int y = clamp_trunc(e.h * static_cast<double>(qs) + centre);
            int prev = column_prev[j];
            if (prev > y) {
                int top = y < 0 ? 0 : (y > SCREEN_H ? SCREEN_H : y);
                int end = prev > SCREEN_H ? SCREEN_H : prev;
                if (top < end) {
                    uint32_t colour = at(cmap_pic, e.k, e.r);
                    for (uint32_t* p = px + top * SCREEN_W + j; top < end; ++top, p += SCREEN_W) *p = colour;
                }
            }
            column_prev[j] = y;
            u += step;
        }
    }
    ring_head = (ring_head + 1) & (LAND_SLICES - 1);  // the first slice becomes the last
}

void landscape_frame(pixmap* frame)
{
    if (part_start == 0) {
        part_start = clock_ms;
        mem_set32(spare_frame->pixels, 0, SCREEN_W * SCREEN_H);
    }
    float beats = beats_since(part_start);

    if (intro) {
        // 25.600000381469727 is 25.6 as a 32-bit float: 256 entries over 10 beats.
        double m = beats * 25.600000381469727;
        int n = m <= 0 ? 0 : (m > LAND_BLOCKS ? LAND_BLOCKS + 1 : static_cast<int>(m));
        if (n > LAND_BLOCKS) {
            n = LAND_BLOCKS;
            intro = false;
            part_start = clock_ms;  // the drum counts its beats from here
        }
        landscape_dissolve(frame, n);
        return;
    }

    mem_copy32(frame->pixels, united_pic->pixels, SCREEN_W * SCREEN_H);
    int right = clamp_trunc(500.0 - std::sin(beats * (1.0 / 3.0)) * 100.0);
    int left = clamp_trunc((std::sin(beats * 0.5) + 1.0) * 100.0);
    int centre = clamp_trunc(std::cos(beats * 0.25) * 100.0 + sink);
    landscape_drum(frame, left, right, centre, reveal_cols);
    double cols = beats * 40.0;  // 40 columns a beat
    reveal_cols = cols >= SCREEN_W ? SCREEN_W : (cols > 0 ? static_cast<int>(cols) : 0);
    land_frame = (land_frame + 1) & 255;

    if (fading) {
        latch_time(fade_start);
        double fb = static_cast<double>(fixed_sub(clock_ms, fade_start)) / beat_ms;
        sink = static_cast<float>(fb * fb * 50.0 + 120.0);  // sinks the drum from the next frame on
        double f = (fb - 3.0) * 0.2;  // no blend for 3 beats, then 0.2 a beat up to black
        if (f > 1.0) f = 1.0;
        if (f >= 0) crossfade_pixels(frame->pixels, spare_frame->pixels, frame->pixels, static_cast<float>(f), SCREEN_W * SCREEN_H);
    }
    if (beats > 65.0f) fading = true;
}
