#include "image/pixmap.h"

#include <climits>

int pixmap_error = 0;

namespace {

float fade_key = -1.0f;
uint8_t fade_table[256];
int fade_builds = 0;

} // namespace

pixmap* pixmap_create(int width, int height, unsigned create_flags)
{
    // Sizes that are not positive or whose byte count does not fit a 32-bit signed size are refused.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > INT_MAX / 4) {
        pixmap_error = 1;
        return nullptr;
    }
    pixmap* pm = static_cast<pixmap*>(mem_get(sizeof(pixmap)));
    if (!pm) {
        pixmap_error = 1;
        return nullptr;
    }
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    *pm = pixmap{width, height, 0, nullptr, nullptr, nullptr, 0, 1};
    pm->pixels = static_cast<uint32_t*>(mem_get(count * 4));
    if (pm->pixels && (create_flags & PIXMAP_DEPTH)) {
        pm->depth = static_cast<int32_t*>(mem_get(count * 4));
        if (pm->depth) pm->flags |= 1;
    }
    if (pm->pixels && (pm->depth || !(create_flags & PIXMAP_DEPTH)))
        pm->rows = static_cast<int32_t*>(mem_get(static_cast<size_t>(height) * 4));
    if (!pm->rows) {
        pixmap_release(pm);
        pixmap_error = 1;
        return nullptr;
    }
    for (int y = 0; y < height; ++y) pm->rows[y] = y * width;
    if (create_flags & PIXMAP_CLEAR) {
        mem_set32(pm->pixels, 0xFF000000u, static_cast<uint32_t>(count));
        if (pm->depth) mem_set32(pm->depth, 0x7FFFFFFFu, static_cast<uint32_t>(count));
    }
    return pm;
}

void pixmap_release(pixmap* p)
{
    if (!p) return;
    if (p->rows) mem_release(p->rows);
    if (p->depth) mem_release(p->depth);
    if (p->pixels) mem_release(p->pixels);
    mem_release(p);
}

void pixels_modulate(uint32_t* dst, const uint32_t* src, uint32_t colour, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        uint32_t s = src[i];
        uint32_t out = dst[i] & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            uint32_t c = ((s >> shift) & 0xFF) * ((colour >> shift) & 0xFF) >> 8;
            out |= c << shift;
        }
        dst[i] = out;
    }
}

void pixels_fade_to(uint32_t* dst, const uint32_t* src, uint32_t colour, float amount, int count)
{
    float g = 1.0f - amount;
    if (g != fade_key) {
        const float inv255 = 1.0f / 255.0f;  // 0.003921568859368563 as a 32-bit float
        for (int i = 0; i < 256; ++i)
            fade_table[i] = static_cast<uint8_t>(static_cast<int>(
                static_cast<long double>(i) * inv255 * g * 255.0L + 0.5L));
        ++fade_builds;
    }
    uint32_t add[3];
    for (int c = 0; c < 3; ++c)
        add[c] = static_cast<uint32_t>(static_cast<int>(((colour >> (8 * c)) & 0xFF) * static_cast<double>(amount)));
    fade_key = g;
    for (int i = count - 1; i >= 0; --i) {
        uint32_t s = src[i];
        uint32_t out = dst[i] & 0xFF000000u;
        for (int c = 0; c < 3; ++c)
            out |= ((fade_table[(s >> (8 * c)) & 0xFF] + add[c]) & 0xFF) << (8 * c);
        dst[i] = out;
    }
}

int pixels_fade_builds() { return fade_builds; }
