// Particles and light. Every non-black pixel of a small picture becomes a particle flying from a random
// point to its place while the cloud turns; each adds a soft bob to a light buffer that is blurred and
// decayed from frame to frame and decides how brightly the background shows through.
#include <cstdio>

#include "common/marks.h"
#include "image/tga.h"
#include "math/random.h"
#include "math/spline.h"
#include "math/vecmath.h"
#include "parts/parts.h"
#include "parts/timing.h"
#include "parts/particle_internal.h"
#include "shell/shell.h"
#include "common/sync.h"

namespace {

constexpr int W = SCREEN_W, H = SCREEN_H;
constexpr int place_steps = 233;  // progress units from start point to place

spline_track* light_path[3];
pixmap* light[3];
pixmap* logo;
pixmap* source;
pixmap* bob[6];
pixmap* background;

vec3 *start, *vel, *cur, *view;
int count = 0, saved_count = 0;
int32_t* buffer_a;
int32_t* buffer_b;
uint8_t* fade;

uint32_t frame_counter = 0;
bool phase2 = false, finished = false, flooded = false;
int32_t particle_start = 0, logo_start = 0, path_start = 0;
const int spin[3] = {0, 0, 48};
int angle[3] = {0, 0, 8192};

bool load_all(pixmap** out, const char* const* names, int n)
{
    bool ok = true;
    for (int i = 0; i < n; ++i) ok = (out[i] = tga_load(names[i])) != nullptr && ok;
    return ok;
}

void animate()
{
    latch_time(particle_start);
    float t = beats_since(particle_start);
    float p = t * place_steps * 0.01f;
    for (int i = 0; i < count; ++i) {
        if (p <= place_steps || phase2) {
            cur[i] = {start[i].x + p * vel[i].x, start[i].y + p * vel[i].y, start[i].z + p * vel[i].z};
        } else if (t <= 180) {
            cur[i] = {start[i].x + place_steps * vel[i].x, start[i].y + place_steps * vel[i].y,
                      start[i].z + place_steps * vel[i].z};
        }
    }
    if (t > 180) {
        if (saved_count == 0) saved_count = count;
        count = static_cast<int>(saved_count - (t - 180) * 5);
        if (count < 0) {
            count = 0;
            finished = true;
        }
    }
    int e = static_cast<int>(static_cast<float>(clock_ms - particle_start) / static_cast<float>(beat_ms) * 100);
    for (int k = 0; k < 3; ++k) angle[k] = static_cast<int>((static_cast<int64_t>(e) * spin[k]) >> 5) & 0x3FFF;
}

} // namespace

void particle_bob_add(int32_t* light_buffer, const pixmap* b, int x, int y)
{
    int dw = b->width < W - x ? b->width : W - x;
    int dh = b->height < H - y ? b->height : H - y;
    for (int r = 0; r < dh; ++r) {
        int32_t* row = light_buffer + (y + r) * W + x;
        const uint32_t* src = b->pixels + r * b->width;
        for (int c = 0; c < dw - 1; ++c) {
            int32_t v = row[c] + static_cast<int32_t>(src[c] & 0xFF);
            row[c] = v > 63 ? 63 : v;
        }
    }
}

float particle_light_step()
{
    float s = 1.0f;
    int32_t e = 0;
    if (sync_recent(MARK_ACCENT, static_cast<int>(beat_ms * 0.8), &e)) s = e / (beat_ms * 0.8f) * 0.6f + 0.4f;
    if (sync_recent(MARK_SWELL, beat_ms * 4, &e)) {
        s = 1.0f - e / (beat_ms * 4.0f) * 3.0f;
        if (s < 0.0001f) flooded = true;
    }
    if (flooded) s = 0.0001f;
    return s;
}

int particle_count() { return count; }
const vec3* particle_starts() { return start; }
const vec3* particle_velocities() { return vel; }

int particle_init()
{
    static const char* const tracks[] = {"S_LIGHT1.SP", "S_LIGHT2.SP", "S_LIGHT3.SP"};
    bool ok = true;
    for (int i = 0; i < 3; ++i) ok = (light_path[i] = spline_load(tracks[i])) != nullptr && ok;
    if (!ok) {
        std::printf("[PARTICLE]: Error loading light-splines..\n");
        return 0;
    }
    static const char* const pictures[] = {"PIC_F.TGA", "PIC_G.TGA", "PIC_H2.TGA", "VESKO.TGA", "PIC_B32.TGA"};
    pixmap* loaded[5];
    if (!load_all(loaded, pictures, 5)) {
        std::printf("[PARTICLE]:Unable to load picture!\n");
        for (pixmap* p : loaded) pixmap_release(p);
        return 0;
    }
    light[0] = loaded[0];
    light[1] = loaded[1];
    light[2] = loaded[2];
    logo = loaded[3];
    source = loaded[4];

    int w = source->width & 0xFFFF, h = source->height & 0xFFFF;
    int n = 0;
    for (int i = 0; i < w * h; ++i) {
        uint32_t p = source->pixels[i];
        n += ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) != 0;
    }
    size_t bytes = sizeof(vec3) * static_cast<size_t>(n > 0 ? n : 1);
    start = static_cast<vec3*>(mem_get(bytes));
    vel = static_cast<vec3*>(mem_get(bytes));
    cur = static_cast<vec3*>(mem_get(bytes));
    view = static_cast<vec3*>(mem_get(bytes));
    if (!start || !vel || !cur || !view) {
        std::printf("[PARTICLE]:Unable to create particles!\n");
        return 0;
    }
    count = 0;
    for (int i = 0; i < h; ++i)
        for (int k = 0; k < w; ++k) {
            uint32_t p = source->pixels[i * w + k];
            if (((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) == 0) continue;
            start[count++] = {-(k - w * 0.5f), -(i - h * 0.5f), 0.0f};
        }
    const float inv_rand = 1.0f / 32767.0f, inv_steps = 1.0f / place_steps;
    for (int i = 0; i < count; ++i) {
        float r[3];
        for (float& c : r) c = demo_rand() * inv_rand * 256 - 128;
        vec3 place = start[i];
        vel[i] = {(place.x - r[0]) * inv_steps, (place.y - r[1]) * inv_steps, (place.z - r[2]) * inv_steps};
        start[i] = {r[0], r[1], r[2]};
        cur[i] = start[i];
    }

    static const char* const bobs[] = {"BOB1.TGA", "BOB2.TGA", "BOB3.TGA", "BOB4.TGA", "BOB5.TGA", "BOB6.TGA"};
    load_all(bob, bobs, 6);
    for (int b = 0; b < 6; ++b) {
        // Bobs are added at columns below 300 and rows below 220 of a 320x240 buffer: wider or taller
        // ones would not fit there.
        if (!bob[b] || bob[b]->width >= 256 || bob[b]->height >= 256) {
            std::printf("[PARTICLE]:Unable to load bob:%d\n", b + 1);
            return 0;
        }
        for (int i = 0; i < bob[b]->width * bob[b]->height; ++i) {
            uint32_t p = bob[b]->pixels[i];
            bob[b]->pixels[i] = (p & 0xFFFFFF00u) | ((p & 0xFF) >> 3);
        }
    }
    background = tga_load("BGPIC.TGA");
    if (!background || background->width != W || background->height != H) {
        std::printf("[PARTICLE]:Unable to load bgpic.vio\n");
        return 0;
    }
    buffer_a = static_cast<int32_t*>(mem_get(W * H * 4));
    buffer_b = static_cast<int32_t*>(mem_get(W * H * 4));
    if (!buffer_a || !buffer_b) {
        std::printf("[PARTICLE]:Unable to create lightbuffer!\n");
        return 0;
    }
    fade = build_fade_table(255, 16);
    if (!fade) {
        std::printf("[PARTICLE]:Unable to create lightbuffer!\n");
        return 0;
    }
    mem_set32(buffer_a, 0, W * H);
    mem_set32(buffer_b, 0, W * H);
    return 1;
}

void particle_frame(pixmap* frame)
{
    uint32_t* px = frame->pixels;
    if (frame_counter == 0) clock_ms = 0;  // every latch of this first frame stays unset
    if (finished) {
        mem_set32(px, 0, W * H);
    } else {
        int32_t* L = (frame_counter & 1) ? buffer_a : buffer_b;
        int32_t* O = (frame_counter & 1) ? buffer_b : buffer_a;
        animate();
        mat3 m = mat3_rotation(angle[0], angle[1], angle[2]);
        for (int i = 0; i < count; ++i) {
            view[i] = mat3_mul_vec(m, cur[i]);
            project_point(view[i], 0, 0, 500, 400);
            float x = view[i].x + 160, y = view[i].y + 120, z = view[i].z;
            view[i].x = x;
            view[i].y = y;
            if (x > 0 && x < 300 && y > 0 && y < 220 && z > 400) {
                int b = static_cast<int>((z - 500) * -0.0625f + 4);
                b = b < 1 ? 1 : b > 6 ? 6 : b;
                particle_bob_add(L, bob[b - 1], static_cast<int>(x), static_cast<int>(y));
            }
        }
        const uint32_t* bg = background->pixels;
        for (int p = W; p < W * (H - 2); ++p) {
            const uint8_t* row = fade + L[p] * 256;
            uint32_t b = bg[p];
            px[p] = row[b & 0xFF] | row[(b >> 8) & 0xFF] << 8 | row[(b >> 16) & 0xFF] << 16;
            O[p] = (L[p - W] + L[p + W] + L[p - 1] + L[p] + L[p + 1]) >> 3;
        }
    }
    if (sync_fired(MARK_LOGO)) phase2 = true;
    if (phase2) {
        latch_time(logo_start);
        float s = static_cast<float>(clock_ms - logo_start) / (beat_ms * 4.0f) + 0.001f;
        if (s > 1) s = 1;
        draw_sprite_add(px, logo->pixels, logo->width, logo->height, 160, 120, s);
    }
    float step = particle_light_step();
    if (phase2) {
        latch_time(path_start);
        float g = beats_since(path_start) * 0.2f;
        for (int k = 0; k < 3; ++k) {
            spline_eval(light_path[k], g);
            draw_sprite_add(px, light[k]->pixels, light[k]->width, light[k]->height,
                            sprite_position(light_path[k]->value[0]), sprite_position(light_path[k]->value[1]), step);
        }
    }
    ++frame_counter;
    mem_set32(px, 0, 2 * W);
    mem_set32(px + W * (H - 2), 0, 2 * W);
}

pixmap* particle_light_g() { return light[1]; }
