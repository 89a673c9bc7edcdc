// The credits part's steps, shared with its tests and benchmarks.
#pragma once
#include <cstdint>

#include "image/pixmap.h"

// A rectangle of frame pixels: columns x0..x1-1, rows y0..y1-1 (empty when x1 <= x0 or y1 <= y0).
struct credits_rect {
    int x0, y0, x1, y1;
};

// The tunnel table entry of frame pixel (x, y): trunc(distance) * 256 + the angle term (-256..256), both
// from the centre (160, 120). Needs credits_init.
int32_t credits_tunnel_entry(int x, int y);
// frame[y * 320 + x] = texture[(entry + offset) & 0xFFFF] over the rectangle (clipped to the frame);
// texture: 256x256 texels.
void credits_tunnel_fill(uint32_t* frame, const uint32_t* texture, credits_rect r, uint32_t offset);
// The three border rectangles at time b (1.5 beats a unit): growing from the corners up to b = 5, whole
// until 21, shrinking 21..24, none from 24 on.
void credits_border(float b, credits_rect out[3]);
// Copies a picture `width` pixels wide (at most 320 - x) to the frame with its top-left at (x, top),
// clipping rows outside 0..239.
void credits_copy(pixmap* frame, const pixmap* picture, int x, int top);
