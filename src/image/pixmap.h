// Pixel buffers and the memory module every allocation of the program goes through.
#pragma once
#include <cstddef>
#include <cstdint>

// A 32-bit pixel: red in bits 0-7, green 8-15, blue 16-23, a fourth byte in 24-31 (0xFF after clearing).
struct pixmap {
    int32_t width;       // pixels per row
    int32_t height;      // rows
    uint32_t flags;      // bit 0: owns a depth buffer
    int32_t* rows;       // rows[y] = y * width, an offset in pixels
    int32_t* depth;      // width*height depths (INT_MAX = farthest), or null
    uint32_t* pixels;    // width*height pixels, top row first, no padding
    uint32_t reserved;   // 0
    uint32_t mode;       // 1
};

enum : unsigned { PIXMAP_DEPTH = 1, PIXMAP_CLEAR = 2 };

// Makes a width x height buffer (create flags PIXMAP_DEPTH, PIXMAP_CLEAR); null and pixmap_error = 1 on failure,
// with nothing left allocated. Sizes that are not positive or whose byte count overflows fail the same way.
pixmap* pixmap_create(int width, int height, unsigned create_flags);

extern int pixmap_error;  // 1 after a failed pixmap_create
extern int mem_error;     // 1: no memory; 2: a fill or copy was given a null pointer

// Allocates size bytes behind a header; null (mem_error = 1) when the system has no memory.
void* mem_get(size_t size);
// As mem_get, with the payload address a multiple of 2^k.
void* mem_get_aligned(size_t size, int k);
// Resizes a block keeping its contents; null block = mem_get, new size 0 = release and return null.
// On failure returns null (mem_error = 1) and leaves the old block valid.
void* mem_resize(void* block, size_t new_size);
// Frees a block from mem_get; block must not be null. Returns 1.
int mem_release(void* block);
// The size asked for when the block was made or last resized.
size_t mem_size(const void* block);

// Copies count 32-bit words forward; 0 (mem_error = 2) for a null pointer.
int mem_copy32(void* dst, const void* src, uint32_t count);
// Sets count bytes to the low byte of value; 0 (mem_error = 2) for a null destination.
int mem_set8(void* dst, int value, uint32_t count);
// Stores value into count 32-bit words; 0 (mem_error = 2) for a null destination.
int mem_set32(void* dst, uint32_t value, uint32_t count);

// dst.c = (src.c * colour.c) >> 8 for red, green, blue; the fourth byte of dst is kept. dst may equal src.
void pixels_modulate(uint32_t* dst, const uint32_t* src, uint32_t colour, int count);
// dst.c = T[src.c] + trunc(colour.c * amount) (mod 256), T a table for g = 1 - amount rebuilt when amount changes.
void pixels_fade_to(uint32_t* dst, const uint32_t* src, uint32_t colour, float amount, int count);
// How many times pixels_fade_to has built its table (lets callers see that a constant fade costs one build).
int pixels_fade_builds();

// Test hook: the n-th allocation of at least min_size bytes from now (1 = the next) fails; 0 switches it off.
void mem_fail_at(int n, size_t min_size = 0);
