// The landscape part's steps, shared with its tests and benchmarks.
#pragma once
#include <cstdint>

#include "image/pixmap.h"

// The dissolve's blocks: 20x16 pixels, 15 rows by 16 columns of them, and 256 entries in the order.
constexpr int LAND_BLOCK_W = 20, LAND_BLOCK_H = 16, LAND_BLOCKS = 256;
// The drum: 32 slices of 256 map columns each.
constexpr int LAND_SLICES = 32, LAND_MAP = 256;

// Draws the dissolve with the first n (0..256) entries of the block order: each fades one level a frame
// from 62 down to 32 (the picture itself) and is drawn once more at 32, then left alone.
void landscape_dissolve(pixmap* frame, int n);
// Draws the drum's spans over the frame: map columns left..right-1 spread over screen columns 0..w-1
// (w at most 320), vertical centre line at row `centre`; fills the newest slice first and turns the ring after.
void landscape_drum(pixmap* frame, int left, int right, int centre, int w);
// The block order drawn by the initialiser: a permutation of 0..255.
const int32_t* landscape_block_order();
