#include "image/pixmap.h"

#include <climits>
#include <cstring>

int pixmap_error = 0;

namespace {

// Tables of pixels_fade_to by the blend's g = 1 - amount: a part that fades every row by its own amount
// finds each row's table again on the next frame instead of building it anew. The table depends on g
// alone, so keeping several changes no result. Open addressing on g's bits; emptied when three quarters full.
struct fade_entry {
    uint32_t key;  // the bits of g
    bool used;
    uint8_t table[256];
};
constexpr uint32_t fade_slots = 512;
fade_entry fade_cache[fade_slots];
uint32_t fade_used = 0;
int fade_builds = 0;

uint32_t fade_slot(uint32_t bits) { return (bits * 2654435761u) >> 23; }  // the top 9 bits of a Fibonacci hash

// The table T[i] = trunc(i * (1/255 as a 32-bit float) * g * 255 + 0.5), evaluated in extended precision.
const uint8_t* fade_table_for(float g)
{
    uint32_t bits;
    std::memcpy(&bits, &g, sizeof bits);
    uint32_t i = fade_slot(bits);
    for (; fade_cache[i].used; i = (i + 1) % fade_slots)
        if (fade_cache[i].key == bits) return fade_cache[i].table;
    if (fade_used >= fade_slots * 3 / 4) {
        for (fade_entry& e : fade_cache) e.used = false;
        fade_used = 0;
        i = fade_slot(bits);
    }
    fade_entry& e = fade_cache[i];
    const float inv255 = 1.0f / 255.0f;  // 0.003921568859368563 as a 32-bit float
    for (int v = 0; v < 256; ++v)
        e.table[v] = static_cast<uint8_t>(static_cast<int>(static_cast<long double>(v) * inv255 * g * 255.0L + 0.5L));
    e.key = bits;
    e.used = true;
    ++fade_used;
    ++fade_builds;
    return e.table;
}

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
    const uint32_t cr = colour & 0xFF, cg = (colour >> 8) & 0xFF, cb = (colour >> 16) & 0xFF;
    for (int i = count - 1; i >= 0; --i) {
        uint32_t s = src[i];
        dst[i] = (dst[i] & 0xFF000000u) | ((s & 0xFF) * cr >> 8) | (((s >> 8) & 0xFF) * cg >> 8) << 8 |
                 (((s >> 16) & 0xFF) * cb >> 8) << 16;
    }
}

void pixels_fade_to(uint32_t* dst, const uint32_t* src, uint32_t colour, float amount, int count)
{
    const uint8_t* fade_table = fade_table_for(1.0f - amount);
    uint32_t add[3];
    for (int c = 0; c < 3; ++c)
        add[c] = static_cast<uint32_t>(static_cast<int>(((colour >> (8 * c)) & 0xFF) * static_cast<double>(amount)));
    for (int i = count - 1; i >= 0; --i) {
        uint32_t s = src[i];
        dst[i] = (dst[i] & 0xFF000000u) | ((fade_table[s & 0xFF] + add[0]) & 0xFF) |
                 ((fade_table[(s >> 8) & 0xFF] + add[1]) & 0xFF) << 8 | ((fade_table[(s >> 16) & 0xFF] + add[2]) & 0xFF) << 16;
    }
}

int pixels_fade_builds() { return fade_builds; }
