// The triangle filler: affine-textured, depth-tested triangles into 320x240 buffers, in 16.16 fixed point.
#pragma once
#include <cstdint>

// A corner: x (column), y (row), z (depth, smaller is nearer), u, v (texel) as 16.16 values.
struct tri_vertex {
    int32_t x, y, z, unused3, u, v, unused6, unused7;
};

// One edge walked down the rows: current values and their steps per row.
struct tri_edge {
    int32_t x, z, u, v;
    int32_t dx, dz, du, dv;
};

// Fills the triangle into pixels and zbuf (320 entries per row, 240 rows) from a 256x256 texture that wraps,
// writing a texel only where its depth is smaller than the buffer's.
void draw_triangle(const tri_vertex vertices[3], uint32_t* pixels, int32_t* zbuf, const uint32_t* texture);
// Fills `rows` rows between a short and the long edge, starting at pixel_row/z_row; the long edge's values
// are left where the last row ends so the lower half can continue from them.
void draw_spans(uint32_t* pixel_row, int32_t* z_row, int rows, tri_edge short_edge, tri_edge& long_edge,
                const uint32_t* texture, bool long_left);
