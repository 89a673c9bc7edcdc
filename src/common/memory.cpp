/*
 * Hands out blocks with a 16-byte-aligned header placed directly below each payload, which records
 * the raw malloc pointer, the size asked for and the alignment exponent, so release, resize and
 * size need only the payload pointer. mem_get_aligned over-allocates by the header plus 2^k−1
 * bytes and rounds the payload up. mem_resize reallocates and shifts the data when that rounding
 * lands elsewhere. A global count tracks live blocks, and a countdown set by mem_fail_at can make
 * a chosen request fail. Failures set mem_error to 1 for allocation and 2 for a null pointer.
 */
#include "common/memory.h"

#include <climits>
#include <cstdlib>
#include <cstring>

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
size_t live_blocks = 0;

// Only requests of at least fail_min_size count down. For example, mem_fail_at(3, 100) fails the
// third such request, then disarms at zero.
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

// Rounds raw + header size up to a multiple of mask + 1. With a 64-bit 32-byte header, raw 0x1000
// and k = 6 give 0x1020 → 0x1040, a gap of 0x20.
char* payload_in(void* raw, size_t mask)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(raw) + sizeof(block_header);
    p = (p + mask) & ~static_cast<uintptr_t>(mask);
    return reinterpret_cast<char*>(p);
}

} // namespace

size_t mem_blocks() { return live_blocks; }

void mem_fail_at(int n, size_t min_size)
{
    fail_countdown = n;
    fail_min_size = min_size;
}

void* mem_get_aligned(size_t size, int k)
{
    // k = 0 gives mask 0, so the payload sits right after the header with a gap of 0.
    size_t mask = (size_t{1} << k) - 1;
    // Refuses sizes where size + mask + header would wrap size_t. An injected failure is reported
    // exactly like a real one.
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
    ++live_blocks;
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
    // The offset is read before realloc, because the old header lies in memory that realloc may
    // free.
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
    // Uses memmove because the old and new places overlap inside the same allocation.
    if (old_place != p) std::memmove(p, old_place, new_size);
    block_header* nh = header_of(p);
    nh->raw = raw;
    nh->size = new_size;
    nh->k = k;
    nh->gap = static_cast<uint32_t>(p - static_cast<char*>(raw) - sizeof(block_header));
    return p;
}

// The block must be one these functions returned. Every release lowers the live count that
// mem_blocks reports.
int mem_release(void* block)
{
    std::free(header_of(block)->raw);
    --live_blocks;
    return 1;
}

size_t mem_size(const void* block) { return header_of(block)->size; }

// The count is in 32-bit words, not bytes.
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
    // Replicates the byte into every lane, for example 0xAB → 0xABABABAB. With a count of 7, one
    // word is stored, then 3 single bytes. memcpy lets the word store go to any address.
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

