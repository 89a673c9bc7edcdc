// Raytracer. The scene is traced at 80x40 rays, enlarged four times into the middle of the frame with
// smooth 8.8 fixed-point interpolation and shown raw as an inset in the top-left corner; a picture scrolls
// through the bands above and below, and one of two captions, switched by mark 4, lies over the lower band.
#include <cmath>
#include <cstdio>

#include "image/tga.h"
#include "parts/part.h"
#include "parts/raytracer_internal.h"
#include "raytrace/rrm.h"
#include "raytrace/tracer.h"

namespace {

constexpr int W = SCREEN_W;
constexpr int TOP = 40;  // the enlarged image fills rows 40-199

struct raytracer_state {
    rrm_scene* scene = nullptr;
    pixmap* strip_pic = nullptr;
    pixmap* logo_pic = nullptr;
    uint32_t* small_image = nullptr;
    rt_matrix turn{};
    float anim_time = 0;
    float strip_scroll = 0;
    int32_t part_start = 0;
    int32_t logo_choice = 1;
};
raytracer_state st;

// Where the two captions are read from (row 1 / row 37, column 1 of the logo picture) and written to
// (row 214, column 110 / column 55 of the frame): 15 rows' worth of pixels as one run.
constexpr int LOGO_RUN = 4800;
constexpr int LOGO1_FROM = 321, LOGO1_TO = 68590;
constexpr int LOGO2_FROM = 11841, LOGO2_TO = 68535;

} // namespace

void raytracer_enlarge(const uint32_t* small, pixmap* frame)
{
    // One colour byte of a pixel in 8.8.
    auto byte = [](uint32_t pixel, int c) { return static_cast<int32_t>((pixel >> (8 * c)) & 0xFF) * 256; };
    for (int j = 0; j < RT_IMAGE_H; ++j) {
        const uint32_t* row = small + j * RT_IMAGE_W;
        const uint32_t* next = small + (j + 1 < RT_IMAGE_H ? j + 1 : RT_IMAGE_H - 1) * RT_IMAGE_W;
        for (int i = 0; i < RT_IMAGE_W; ++i) {
            int prev = i > 0 ? i - 1 : 0;
            uint32_t P = row[prev], Q = next[prev], U = row[i], V = next[i];
            uint32_t fourth = P & 0xFF000000u;
            // Per colour byte, in 8.8: the block's left side runs from p down towards q in quarters, its
            // right side from u towards v; across a row the four pixels sit at 1/8, 3/8, 5/8 and 7/8:
            // value = (2 * left + (2x + 1) * s) >> 9 with s = (right - left) >> 2. Every step is exact
            // (multiples of 16), and the value stays within 0..255 as it lies between the corners.
            int32_t lr = byte(P, 0), lg = byte(P, 1), lb = byte(P, 2);
            int32_t rr = byte(U, 0), rg = byte(U, 1), rb = byte(U, 2);
            const int32_t dlr = (byte(Q, 0) - lr) >> 2, dlg = (byte(Q, 1) - lg) >> 2, dlb = (byte(Q, 2) - lb) >> 2;
            const int32_t drr = (byte(V, 0) - rr) >> 2, drg = (byte(V, 1) - rg) >> 2, drb = (byte(V, 2) - rb) >> 2;
            uint32_t* d = frame->pixels + frame->rows[TOP + 4 * j] + 4 * i;
            for (int y = 0; y < 4; ++y, d += frame->width) {
                int32_t sr = (rr - lr) >> 2, sg = (rg - lg) >> 2, sb = (rb - lb) >> 2;
                int32_t tr = 2 * lr + sr, tg = 2 * lg + sg, tb = 2 * lb + sb;
                for (int x = 0; x < 4; ++x) {
                    d[x] = fourth | static_cast<uint32_t>(tr >> 9) | static_cast<uint32_t>(tg >> 9) << 8 |
                           static_cast<uint32_t>(tb >> 9) << 16;
                    tr += 2 * sr;
                    tg += 2 * sg;
                    tb += 2 * sb;
                }
                lr += dlr, lg += dlg, lb += dlb;
                rr += drr, rg += drg, rb += drb;
            }
        }
    }
}

void raytracer_bands(pixmap* frame, const pixmap* strip, float scroll)
{
    int h = strip->height;
    int top = static_cast<int>(scroll);
    // The lower band starts 40 rows further down the picture, wrapped into it however low the picture is.
    int bottom = static_cast<int>(static_cast<double>(scroll) + 40.0);
    while (bottom > h - 1) bottom -= h;
    // A scroll from a clock that ran backwards is negative: both bands still start inside the picture.
    while (bottom < 0) bottom += h;
    if (top < 0 || top > h - 1) top = 0;
    for (int k = 0; k < TOP; ++k) {
        mem_copy32(frame->pixels + frame->rows[k] + 80, strip->pixels + strip->rows[top] + 80, W - 80);
        mem_copy32(frame->pixels + frame->rows[200 + k], strip->pixels + strip->rows[bottom], W);
        if (++top > h - 1) top = 0;
        if (++bottom > h - 1) bottom = 0;
    }
}

void raytracer_logo(pixmap* frame, const pixmap* logo, int choice)
{
    const uint32_t* src = logo->pixels + (choice ? LOGO1_FROM : LOGO2_FROM);
    uint32_t* dst = frame->pixels + (choice ? LOGO1_TO : LOGO2_TO);
    for (int k = 0; k < LOGO_RUN; ++k)
        if (src[k] & 0xFF) dst[k] = src[k];  // red 0 is transparent
}

void raytracer_release()
{
    rrm_release(st.scene);
    pixmap_release(st.strip_pic);
    pixmap_release(st.logo_pic);
    mem_release_if(st.small_image);
    st = raytracer_state{};
}

int raytracer_init()
{
    raytracer_release();
    st.scene = rrm_load("MY_SCENE.RRM");
    if (!st.scene) {
        std::printf("FATAL! Unable to load my_scene.rrm.\n");
        std::printf("[Error]: %s\n", rrm_error_text());
        return 0;
    }
    // The part traces into an 80x40 image: a scene without a camera, or with another image size, has
    // nothing to show here.
    const rrm_camera* cam = st.scene->camera;
    if (!cam || cam->width != RT_IMAGE_W || cam->height != RT_IMAGE_H)
        return part_refuse(raytracer_release, "FATAL! my_scene.rrm needs a camera of 80 x 40 rays.");
    st.strip_pic = tga_load("SHITTY.TGA");
    // The bands copy rows of 320 pixels.
    if (!st.strip_pic || st.strip_pic->width < W)
        return part_refuse(raytracer_release, "FATAL! Unable to load shitty.");
    st.logo_pic = tga_load("RTLOGO.TGA");
    // The captions are read as runs of 4800 pixels from pixel 321 and pixel 11841 on.
    if (!st.logo_pic || static_cast<int64_t>(st.logo_pic->width) * st.logo_pic->height < LOGO2_FROM + LOGO_RUN)
        return part_refuse(raytracer_release, "Fatal! Unable to load rtlogo");
    st.small_image = static_cast<uint32_t*>(mem_get(RT_IMAGE_W * RT_IMAGE_H * 4));
    if (!st.small_image) return part_refuse(raytracer_release, "Fatal! Unable to make the traced image.");
    st.turn = rt_euler(0, 0, 0);
    return 1;
}

void raytracer_frame(pixmap* frame)
{
    rrm_camera* cam = st.scene->camera;
    rt_camera_turn(cam, st.turn);
    rt_animate(st.scene, st.anim_time);
    rt_render(cam, st.scene, st.small_image, RT_IMAGE_W * RT_IMAGE_H);
    raytracer_enlarge(st.small_image, frame);
    for (int y = 0; y < RT_IMAGE_H; ++y)
        mem_copy32(frame->pixels + frame->rows[y], st.small_image + y * RT_IMAGE_W, RT_IMAGE_W);
    raytracer_bands(frame, st.strip_pic, st.strip_scroll);
    // Every firing of mark 4 not yet taken switches the caption, one from before this part included: the
    // particle part's pulses only look at it, so the first frame here takes the last of them.
    if (sync_fired(MARK_ACCENT)) st.logo_choice = st.logo_choice ? 0 : 1;
    raytracer_logo(frame, st.logo_pic, st.logo_choice);

    // The time of the next frame: the scene at 0.9 track units per beat, the bands 5 rows per beat.
    latch_time(st.part_start);
    double beats = beats_since_exact(st.part_start);
    st.anim_time = static_cast<float>(beats * 0.9);
    st.strip_scroll = static_cast<float>(std::fmod(beats * 5.0, static_cast<double>(st.strip_pic->height)));
}

int raytracer_logo_choice() { return st.logo_choice; }
