// The dist part's grid operations, shared with its tests and benchmarks.
#pragma once
#include <cstdint>

#include "image/pixmap.h"

// A grid: 31 rows x 41 columns of points (u, v, l) in 16.16: texel coordinates and darkness 0..63.
constexpr int GRID_ROWS = 31, GRID_COLS = 41, GRID_WORDS = GRID_ROWS * GRID_COLS * 3;

// The rippled grid for wave centres (a, b) and (c, d) in grid units, at the beats since its first call.
void build_dist_grid(int32_t* grid, float a, float b, float c, float d);
// The floor and ceiling y = +-20 seen with view angles (ax, ay, az), texture offset (ou, ov).
void build_plane_grid(float ou, float ov, float ax, float ay, float az, int32_t* grid);
// out = x * a + (1 - x) * b per word read as unsigned, keeping whole units only.
void blend_grids(const int32_t* a, const int32_t* b, float x, int32_t* out);
// Draws the grid's 30x40 cells of 8x8 pixels from a 256x256 texture (needs dist_init's shade table).
void draw_grid(pixmap* frame, const pixmap* texture, const int32_t* grid);
// A view angle folded into 0..16383: 16384 and above give 0, negative ones wrap once.
float dist_angle(float a);
// The title's blur length for a sharpness value of d_mark.sp (negative values count as 0).
int dist_title_blur(float sharpness);
// shade[value * 64 + darkness], the darkening table.
const uint8_t* dist_shade();
