#include "image/pixmap.h"

#include <climits>
#include <cstdlib>
#include <cstring>

int pixmap_error = 0;
int mem_error = 0;

namespace {

// Header below every payload: the raw allocation, the size asked for and the alignment exponent.
struct alignas(16) block_header {
    void* raw;
    size_t size;
    uint32_t k;
    uint32_t gap;  // bytes between the header's end and the raw allocation's start + header size
};
static_assert(sizeof(block_header) % 16 == 0, "header keeps malloc's alignment");

int fail_countdown = 0;
size_t fail_min_size = 0;

bool injected_failure(size_t size)
{
    if (fail_countdown <= 0 || size < fail_min_size) return false;
    return --fail_countdown == 0;
}

block_header* header_of(const void* block)
{
    return reinterpret_cast<block_header*>(const_cast<char*>(static_cast<const char*>(block)) -
                                           sizeof(block_header));
}

char* payload_in(void* raw, size_t mask)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(raw) + sizeof(block_header);
    p = (p + mask) & ~static_cast<uintptr_t>(mask);
    return reinterpret_cast<char*>(p);
}

float fade_key = -1.0f;
uint8_t fade_table[256];
int fade_builds = 0;

} // namespace

void mem_fail_at(int n, size_t min_size)
{
    fail_countdown = n;
    fail_min_size = min_size;
}

void* mem_get_aligned(size_t size, int k)
{
    size_t mask = (size_t{1} << k) - 1;
    if (size > SIZE_MAX - mask - sizeof(block_header) || injected_failure(size)) {
        mem_error = 1;
        return nullptr;
    }
    void* raw = std::malloc(size + mask + sizeof(block_header));
    if (!raw) {
        mem_error = 1;
        return nullptr;
    }
    char* p = payload_in(raw, mask);
    block_header* h = header_of(p);
    h->raw = raw;
    h->size = size;
    h->k = static_cast<uint32_t>(k);
    h->gap = static_cast<uint32_t>(p - static_cast<char*>(raw) - sizeof(block_header));
    return p;
}

void* mem_get(size_t size) { return mem_get_aligned(size, 0); }

void* mem_resize(void* block, size_t new_size)
{
    if (!block) return mem_get(new_size);
    if (new_size == 0) {
        mem_release(block);
        return nullptr;
    }
    block_header* h = header_of(block);
    uint32_t k = h->k;
    size_t mask = (size_t{1} << k) - 1;
    void* old_raw = h->raw;
    size_t offset = sizeof(block_header) + h->gap;
    if (new_size > SIZE_MAX - mask - sizeof(block_header) || injected_failure(new_size)) {
        mem_error = 1;
        return nullptr;
    }
    void* raw = std::realloc(old_raw, new_size + mask + sizeof(block_header));
    if (!raw) {
        mem_error = 1;
        return nullptr;
    }
    char* p = payload_in(raw, mask);
    // With k > 0 the new raw address may need a different gap below the payload: move the data there.
    char* old_place = static_cast<char*>(raw) + offset;
    if (old_place != p) std::memmove(p, old_place, new_size);
    block_header* nh = header_of(p);
    nh->raw = raw;
    nh->size = new_size;
    nh->k = k;
    nh->gap = static_cast<uint32_t>(p - static_cast<char*>(raw) - sizeof(block_header));
    return p;
}

int mem_release(void* block)
{
    std::free(header_of(block)->raw);
    return 1;
}

size_t mem_size(const void* block) { return header_of(block)->size; }

int mem_copy32(void* dst, const void* src, uint32_t count)
{
    if (!dst || !src) {
        mem_error = 2;
        return 0;
    }
    uint32_t* d = static_cast<uint32_t*>(dst);
    const uint32_t* s = static_cast<const uint32_t*>(src);
    for (uint32_t i = 0; i < count; ++i) d[i] = s[i];
    return 1;
}

int mem_set8(void* dst, int value, uint32_t count)
{
    if (!dst) {
        mem_error = 2;
        return 0;
    }
    uint8_t b = static_cast<uint8_t>(value);
    uint32_t word = b * 0x01010101u;
    uint8_t* p = static_cast<uint8_t*>(dst);
    for (uint32_t i = 0; i < count / 4; ++i, p += 4) std::memcpy(p, &word, 4);
    for (uint32_t i = 0; i < count % 4; ++i) *p++ = b;
    return 1;
}

int mem_set32(void* dst, uint32_t value, uint32_t count)
{
    if (!dst) {
        mem_error = 2;
        return 0;
    }
    uint32_t* d = static_cast<uint32_t*>(dst);
    for (uint32_t i = 0; i < count; ++i) d[i] = value;
    return 1;
}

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
    pm->width = width;
    pm->height = height;
    pm->flags = 0;
    pm->rows = nullptr;
    pm->depth = nullptr;
    pm->pixels = nullptr;
    pm->reserved = 0;
    pm->mode = 1;

    pm->pixels = static_cast<uint32_t*>(mem_get(count * 4));
    if (!pm->pixels) {
        mem_release(pm);
        pixmap_error = 1;
        return nullptr;
    }
    if (create_flags & PIXMAP_DEPTH) {
        pm->depth = static_cast<int32_t*>(mem_get(count * 4));
        if (!pm->depth) {
            mem_release(pm->pixels);
            mem_release(pm);
            pixmap_error = 1;
            return nullptr;
        }
        pm->flags |= 1;
    }
    pm->rows = static_cast<int32_t*>(mem_get(static_cast<size_t>(height) * 4));
    if (!pm->rows) {
        if (pm->depth) mem_release(pm->depth);
        mem_release(pm->pixels);
        mem_release(pm);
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
        add[c] = static_cast<uint32_t>(static_cast<int>(((colour >> (8 * c)) & 0xFF) * amount));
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
