// Pixel buffers: the shared 32-bit pixel buffer and the colour operations on runs of pixels.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/memory.h"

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
// Frees a buffer from pixmap_create with its rows and depth buffer; null is allowed.
void pixmap_release(pixmap* p);
extern int pixmap_error;  // 1 after a failed pixmap_create

// dst.c = (src.c * colour.c) >> 8 for red, green, blue; the fourth byte of dst is kept. dst may equal src.
void pixels_modulate(uint32_t* dst, const uint32_t* src, uint32_t colour, int count);
// dst.c = T[src.c] + trunc(colour.c * amount) (mod 256), T a table for g = 1 - amount, built once for each
// amount and kept (a few hundred amounts at a time).
void pixels_fade_to(uint32_t* dst, const uint32_t* src, uint32_t colour, float amount, int count);
// How many times pixels_fade_to has built a table (lets callers see that a repeated fade costs one build).
int pixels_fade_builds();
