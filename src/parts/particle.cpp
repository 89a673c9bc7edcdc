// Particles and light. Every non-black pixel of a small picture becomes a particle flying from a random
// point to its place while the cloud turns; each adds a soft bob to a light buffer that is blurred and
// decayed from frame to frame and decides how brightly the background shows through.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "image/tga.h"
#include "math/spline.h"
#include "math/vecmath.h"
#include "parts/part.h"
#include "parts/particle_internal.h"

namespace {

constexpr int W = SCREEN_W, H = SCREEN_H;
// Progress grows by 2.33 units per beat, so a particle reaches its place after 100 beats; its
// velocity is one 233rd of the way from its start to its place.
constexpr int place_steps = 233;  // progress units from start point to place

// Spin per axis. Only z turns: each beat adds 100 * 48 / 32 = 150 angle units.
constexpr int spin[3] = {0, 0, 48};

// Everything the part holds; release assigns a fresh copy, so these initialisers are the state
// every init starts from.
struct particle_state {
    spline_track* light_path[3] = {};
    pixmap* light[3] = {};
    pixmap* logo = nullptr;
    pixmap* source = nullptr;
    // Six bob sprites, picked by particle depth.
    pixmap* bob[6] = {};
    pixmap* background = nullptr;

    // Per-particle arrays, each with one entry for every non-black source pixel: random start,
    // step per progress unit, current position, and rotated and projected position.
    vec3 *start = nullptr, *vel = nullptr, *cur = nullptr, *view = nullptr;
    // saved_count keeps the count at beat 180, from which count then shrinks.
    int count = 0, saved_count = 0;
    // The two light buffers swap roles each frame: one takes this frame's bobs, the other receives
    // its blurred copy for the next frame.
    int32_t* buffer_a = nullptr;
    int32_t* buffer_b = nullptr;
    uint8_t* fade = nullptr;

    uint32_t frame_counter = 0;
    // flooded holds the lights at their dimmest once a swell has run out, until release.
    bool phase2 = false, finished = false, flooded = false;
    int32_t particle_start = 0, logo_start = 0, path_start = 0;
    int angle[3] = {0, 0, 8192};
};
particle_state st;

bool load_all(pixmap** out, const char* const* names, int n)
{
    bool ok = true;
    // Each load is tried even after a failure, so every entry is set, null where loading failed,
    // and the caller can release them all.
    for (int i = 0; i < n; ++i) ok = (out[i] = tga_load(names[i])) != nullptr && ok;
    return ok;
}

void animate()
{
    latch_time(st.particle_start);
    float t = beats_since(st.particle_start);
    float p = t * place_steps * 0.01f;
    for (int i = 0; i < st.count; ++i) {
        // Particles fly in a straight line until they reach their place. After the logo mark they
        // keep flying past it. Otherwise they stay at their place until beat 180.
        if (p <= place_steps || st.phase2) {
            st.cur[i] = {st.start[i].x + p * st.vel[i].x, st.start[i].y + p * st.vel[i].y, st.start[i].z + p * st.vel[i].z};
        } else if (t <= 180) {
            st.cur[i] = {st.start[i].x + place_steps * st.vel[i].x, st.start[i].y + place_steps * st.vel[i].y,
                      st.start[i].z + place_steps * st.vel[i].z};
        }
    }
    if (t > 180) {
        if (st.saved_count == 0) st.saved_count = st.count;
        // From beat 180 the cloud loses 5 particles per beat from the end of the arrays. For
        // example, 1000 particles are all gone 200 beats later.
        st.count = static_cast<int>(st.saved_count - (t - 180) * 5);
        if (st.count < 0) {
            st.count = 0;
            st.finished = true;
        }
    }
    int e = static_cast<int>(beats_since(st.particle_start) * 100);
    // The angle wraps to 0..16383. At 10 beats, e = 1000 and the z angle is 1000 * 48 >> 5 = 1500.
    for (int k = 0; k < 3; ++k) st.angle[k] = static_cast<int>((static_cast<int64_t>(e) * spin[k]) >> 5) & 0x3FFF;
}

// Four light values side by side: the spread below is one sum for every pixel, taken four at a time (SSE2
// natively, SIMD128 in the browser, where the scalar loop ran at half the native speed).
typedef int32_t light4 __attribute__((vector_size(16)));

light4 load4(const int32_t* p)
{
    light4 v;
    // memcpy keeps the 16-byte load valid at any alignment.
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Rows 1..H-3: the background shown through the light L (a fade row per pixel), and L spread into O for
// the next frame: the pixel, its left, right, upper and lower neighbours, summed and divided by 8.
void light_pass(uint32_t* px, const int32_t* L, int32_t* O)
{
    // The loop covers pixels W to W*(H-2), which is W*(H-3) pixels. Rows 0, H-2 and H-1 are never
    // read or written here.
    static_assert(W * (H - 3) % 4 == 0, "the rows are taken four pixels at a time");
    const uint32_t* bg = st.background->pixels;
    for (int p = W; p < W * (H - 2); p += 4) {
        // The buffer is flat, so the left neighbour of a row's first pixel is the last pixel of
        // the row above. An even light field of v becomes 5v/8, which gives the frame-to-frame
        // decay.
        light4 spread = (load4(L + p - W) + load4(L + p + W) + load4(L + p - 1) + load4(L + p) + load4(L + p + 1)) >> 3;
        for (int k = p; k < p + 4; ++k) {
            // The light level picks a 256-byte row of the fade table. Each colour byte of the
            // background is looked up in it, and the top byte of the frame pixel ends up 0.
            const uint8_t* row = st.fade + L[k] * 256;
            uint32_t b = bg[k];
            px[k] = row[b & 0xFF] | row[(b >> 8) & 0xFF] << 8 | row[(b >> 16) & 0xFF] << 16;
        }
        std::memcpy(O + p, &spread, sizeof spread);
    }
}

} // namespace

void particle_bob_add(int32_t* light_buffer, const pixmap* b, int x, int y)
{
    // Clipped only at the right and bottom edges, so x and y must not be negative.
    int dw = b->width < W - x ? b->width : W - x;
    int dh = b->height < H - y ? b->height : H - y;
    for (int r = 0; r < dh; ++r) {
        int32_t* row = light_buffer + (y + r) * W + x;
        const uint32_t* src = b->pixels + r * b->width;
        for (int c = 0; c < dw - 1; ++c) {
            // Only byte 0 of a bob pixel adds light; the sum stops at 63.
            int32_t v = row[c] + static_cast<int32_t>(src[c] & 0xFF);
            row[c] = v > 63 ? 63 : v;
        }
    }
}

float particle_light_step()
{
    float s = 1.0f;
    int32_t e = 0;
    // The accent ramps the lights from 0.4 back to 1 over 0.8 beat. With a 384 ms beat, 154 ms
    // after the mark gives 154/307.2 * 0.6 + 0.4 ≈ 0.7.
    if (sync_recent(MARK_ACCENT, static_cast<int>(beat_ms * 0.8), &e)) s = e / (beat_ms * 0.8f) * 0.6f + 0.4f;
    if (sync_recent(MARK_SWELL, beat_ms * 4, &e)) {
        // The swell overrides the accent. It reaches zero a third of the way through its window
        // (512 ms with a 384 ms beat), which latches flooded.
        s = 1.0f - e / (beat_ms * 4.0f) * 3.0f;
        if (s < 0.0001f) st.flooded = true;
    }
    if (st.flooded) s = 0.0001f;
    return s;
}

// Other parts read the cloud through these. The count falls after beat 180, and the arrays are
// null outside init.
int particle_count() { return st.count; }
const vec3* particle_starts() { return st.start; }
const vec3* particle_velocities() { return st.vel; }

void particle_release()
{
    for (spline_track* t : st.light_path) spline_release(t);
    for (pixmap* p : st.light) pixmap_release(p);
    for (pixmap* p : st.bob) pixmap_release(p);
    for (pixmap* p : {st.logo, st.source, st.background}) pixmap_release(p);
    for (void* b : {static_cast<void*>(st.start), static_cast<void*>(st.vel), static_cast<void*>(st.cur),
                    static_cast<void*>(st.view), static_cast<void*>(st.buffer_a), static_cast<void*>(st.buffer_b),
                    static_cast<void*>(st.fade)})
        mem_release_if(b);
    // Ownership ends here. The reset also makes release serve init's failure paths and a repeated
    // init.
    st = particle_state{};
}

int particle_init()
{
    // Init first hands back anything a previous init left.
    particle_release();
    static const char* const tracks[] = {"S_LIGHT1.SP", "S_LIGHT2.SP", "S_LIGHT3.SP"};
    bool ok = true;
    for (int i = 0; i < 3; ++i) ok = (st.light_path[i] = spline_load(tracks[i])) != nullptr && ok;
    if (!ok) return part_refuse(particle_release, "[PARTICLE]: Error loading light-splines..");
    static const char* const pictures[] = {"PIC_F.TGA", "PIC_G.TGA", "PIC_H2.TGA", "VESKO.TGA", "PIC_B32.TGA"};
    pixmap* loaded[5];
    if (!load_all(loaded, pictures, 5)) {
        // These pictures are not in st yet, so release would not free them.
        for (pixmap* p : loaded) pixmap_release(p);
        return part_refuse(particle_release, "[PARTICLE]:Unable to load picture!");
    }
    st.light[0] = loaded[0];
    st.light[1] = loaded[1];
    st.light[2] = loaded[2];
    st.logo = loaded[3];
    st.source = loaded[4];

    // A first pass counts the non-black pixels, ignoring byte 3, so each array can be sized. The
    // size is at least one element even for an all-black source.
    int w = st.source->width & 0xFFFF, h = st.source->height & 0xFFFF;
    int n = 0;
    for (int i = 0; i < w * h; ++i) {
        uint32_t p = st.source->pixels[i];
        n += ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) != 0;
    }
    size_t bytes = sizeof(vec3) * static_cast<size_t>(n > 0 ? n : 1);
    st.start = static_cast<vec3*>(mem_get(bytes));
    st.vel = static_cast<vec3*>(mem_get(bytes));
    st.cur = static_cast<vec3*>(mem_get(bytes));
    st.view = static_cast<vec3*>(mem_get(bytes));
    if (!st.start || !st.vel || !st.cur || !st.view)
        return part_refuse(particle_release, "[PARTICLE]:Unable to create particles!");
    st.count = 0;
    for (int i = 0; i < h; ++i)
        for (int k = 0; k < w; ++k) {
            uint32_t p = st.source->pixels[i * w + k];
            if (((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) == 0) continue;
            // The place is centred and mirrored on both axes. With w = 100, column 0 lands at x =
            // 50.
            st.start[st.count++] = {-(k - w * 0.5f), -(i - h * 0.5f), 0.0f};
        }
    const float inv_rand = 1.0f / 32767.0f, inv_steps = 1.0f / place_steps;
    for (int i = 0; i < st.count; ++i) {
        float r[3];
        // Three draws per particle come from the show's shared sequence, so the source's pixel
        // count shifts every draw made by later parts.
        for (float& c : r) c = demo_rand() * inv_rand * 256 - 128;
        vec3 place = st.start[i];
        st.vel[i] = {(place.x - r[0]) * inv_steps, (place.y - r[1]) * inv_steps, (place.z - r[2]) * inv_steps};
        // The place is kept only through vel: start + 233 * vel equals it.
        st.start[i] = {r[0], r[1], r[2]};
        st.cur[i] = st.start[i];
    }

    static const char* const bobs[] = {"BOB1.TGA", "BOB2.TGA", "BOB3.TGA", "BOB4.TGA", "BOB5.TGA", "BOB6.TGA"};
    // The result is ignored because each bob is checked below.
    load_all(st.bob, bobs, 6);
    for (int b = 0; b < 6; ++b) {
        // Bobs are added at columns below 300 and rows below 220 of a 320x240 buffer: wider or taller
        // ones would not fit there.
        if (!st.bob[b] || st.bob[b]->width >= 256 || st.bob[b]->height >= 256) {
            char why[40];
            std::snprintf(why, sizeof why, "[PARTICLE]:Unable to load bob:%d", b + 1);
            return part_refuse(particle_release, why);
        }
        for (int i = 0; i < st.bob[b]->width * st.bob[b]->height; ++i) {
            uint32_t p = st.bob[b]->pixels[i];
            // Byte 0 is divided by 8 (255 becomes 31), so about two overlapping bobs saturate the
            // light at 63.
            st.bob[b]->pixels[i] = (p & 0xFFFFFF00u) | ((p & 0xFF) >> 3);
        }
    }
    st.background = tga_load("BGPIC.TGA");
    // light_pass indexes the background with frame offsets, so it must be exactly 320x240.
    if (!st.background || st.background->width != W || st.background->height != H)
        return part_refuse(particle_release, "[PARTICLE]:Unable to load bgpic.vio");
    st.buffer_a = static_cast<int32_t*>(mem_get(W * H * 4));
    st.buffer_b = static_cast<int32_t*>(mem_get(W * H * 4));
    st.fade = build_fade_table(255, 16);
    if (!st.buffer_a || !st.buffer_b || !st.fade)
        return part_refuse(particle_release, "[PARTICLE]:Unable to create lightbuffer!");
    // Both buffers start dark. Their border rows are zero because the light pass never writes
    // them.
    mem_set32(st.buffer_a, 0, W * H);
    mem_set32(st.buffer_b, 0, W * H);
    return 1;
}

void particle_frame(pixmap* frame)
{
    uint32_t* px = frame->pixels;
    // Forcing the clock to 0 on the first frame makes start times latched later measure from the
    // part's real start.
    if (st.frame_counter == 0) clock_ms = 0;  // every latch of this first frame stays unset
    // Once every particle is gone the frame is black, but the logo and lights still draw over it.
    if (st.finished) {
        mem_set32(px, 0, W * H);
    } else {
        // On even frames bobs go into buffer_b and spread into buffer_a, and the next frame reads
        // the other way round.
        int32_t* L = (st.frame_counter & 1) ? st.buffer_a : st.buffer_b;
        int32_t* O = (st.frame_counter & 1) ? st.buffer_b : st.buffer_a;
        animate();
        mat3 m = mat3_rotation(st.angle[0], st.angle[1], st.angle[2]);
        for (int i = 0; i < st.count; ++i) {
            st.view[i] = mat3_mul_vec(m, st.cur[i]);
            project_point(st.view[i], 0, 0, 500, 400);
            float x = st.view[i].x + 160, y = st.view[i].y + 120, z = st.view[i].z;
            st.view[i].x = x;
            st.view[i].y = y;
            // Bobs start only inside 1..299 by 1..219, and only for particles deeper than 400.
            if (x > 0 && x < 300 && y > 0 && y < 220 && z > 400) {
                // Depth picks the bob, clamped to 1..6. z = 500 gives 4, z = 460 gives 6, and z =
                // 548 gives 1.
                int b = static_cast<int>((z - 500) * -0.0625f + 4);
                b = b < 1 ? 1 : b > 6 ? 6 : b;
                particle_bob_add(L, st.bob[b - 1], static_cast<int>(x), static_cast<int>(y));
            }
        }
        light_pass(px, L, O);
    }
    // The mark is reported once, and phase 2 lasts until release.
    if (sync_fired(MARK_LOGO)) st.phase2 = true;
    if (st.phase2) {
        latch_time(st.logo_start);
        // The logo fades in over four beats. After two beats (768 ms with a 384 ms beat) the
        // factor is about 0.5.
        float s = static_cast<float>(ms_since(st.logo_start)) / (beat_ms * 4.0f) + 0.001f;
        if (s > 1) s = 1;
        draw_sprite_add(px, st.logo->pixels, st.logo->width, st.logo->height, 160, 120, s);
    }
    // This runs before phase 2 too, so a swell that ends early still latches flooded.
    float step = particle_light_step();
    if (st.phase2) {
        latch_time(st.path_start);
        // The light paths advance one spline unit every five beats.
        float g = beats_since(st.path_start) * 0.2f;
        for (int k = 0; k < 3; ++k) {
            spline_eval(st.light_path[k], g);
            draw_sprite_add(px, st.light[k]->pixels, st.light[k]->width, st.light[k]->height,
                            sprite_position(st.light_path[k]->value[0]), sprite_position(st.light_path[k]->value[1]), step);
        }
    }
    ++st.frame_counter;
    // The top two and bottom two rows are cleared last, over both the light pass and the sprites.
    mem_set32(px, 0, 2 * W);
    mem_set32(px + W * (H - 2), 0, 2 * W);
}

// Gives other parts light sprite 1, the second one loaded. It is null before init and after
// release.
pixmap* particle_light_g() { return st.light[1]; }
