/*
 * Fills a triangle by sorting its corners by row and then walking the long edge, top to bottom,
 * beside the upper and then the lower short edge. Each half goes to draw_spans, which steps x, z,
 * u and v per row and per pixel in wrapping 16.16 arithmetic. Rows above the screen are skipped by
 * advancing the edges several rows at once. Columns left of the screen are skipped by advancing
 * the span's start values. draw_spans advances the long edge in place, so the lower half continues
 * from the row where the upper half stopped.
 */
#include "math/triangle.h"

#include "common/constants.h"
#include "math/fixed.h"

namespace {

constexpr int W = SCREEN_W, H = SCREEN_H;

inline int32_t wrap(int64_t v) { return fixed_wrap(v); }
inline int32_t add(int32_t a, int32_t b) { return fixed_add(a, b); }
// Division truncates toward zero: going from 0 to 0x50000 over 4 rows steps 0x14000 per row.
inline int32_t step_of(int32_t from, int32_t to, int32_t rows) { return wrap((int64_t{to} - from) / rows); }

tri_edge edge_between(const tri_vertex& a, const tri_vertex& b, int32_t rows)
{
    return {a.x, a.z, a.u, a.v, step_of(a.x, b.x, rows), step_of(a.z, b.z, rows), step_of(a.u, b.u, rows),
            step_of(a.v, b.v, rows)};
}

// A 64-bit product before wrapping lets k rows be skipped in one step.
void advance(tri_edge& e, int32_t k)
{
    e.x = wrap(e.x + int64_t{k} * e.dx);
    e.z = wrap(e.z + int64_t{k} * e.dz);
    e.u = wrap(e.u + int64_t{k} * e.du);
    e.v = wrap(e.v + int64_t{k} * e.dv);
}

} // namespace

void draw_spans(uint32_t* pixel_row, int32_t* z_row, int rows, tri_edge short_edge, tri_edge& long_edge,
                const uint32_t* texture, bool long_left)
{
    for (int r = 0; r < rows; ++r, pixel_row += W, z_row += W) {
        const tri_edge& left = long_left ? long_edge : short_edge;
        const tri_edge& right = long_left ? short_edge : long_edge;
        // An arithmetic shift gives whole columns, and the span covers columns lx to rx - 1.
        int32_t lx = left.x >> 16, rx = right.x >> 16;
        int32_t width = wrap(int64_t{rx} - lx);
        if (width > 0 && lx < W && rx > 0) {
            int32_t z = left.z, u = left.u, v = left.v;
            // Steps come from the unclipped width, so a clipped span keeps the same gradient.
            int32_t dz = step_of(left.z, right.z, width), du = step_of(left.u, right.u, width),
                    dv = step_of(left.v, right.v, width);
            // With lx = -3, z, u and v each move 3 steps before drawing starts at column 0.
            if (lx < 0) {
                int64_t k = -int64_t{lx};
                z = wrap(z + k * dz);
                u = wrap(u + k * du);
                v = wrap(v + k * dv);
                lx = 0;
            }
            if (rx > W) rx = W;
            for (int32_t x = lx; x < rx; ++x) {
                // Masking both coordinates wraps the 256x256 texture.
                uint32_t texel = texture[((v >> 16) & 255) * 256 + ((u >> 16) & 255)];
                // Strictly smaller: a texel at equal depth leaves the pixel unchanged.
                if (z < z_row[x]) {
                    pixel_row[x] = texel;
                    z_row[x] = z;
                }
                z = add(z, dz);
                u = add(u, du);
                v = add(v, dv);
            }
        }
        // Edges advance even on skipped rows, which keeps them aligned with the buffers.
        advance(short_edge, 1);
        advance(long_edge, 1);
    }
}

void draw_triangle(const tri_vertex vertices[3], uint32_t* pixels, int32_t* zbuf, const uint32_t* texture)
{
    // Three compare-and-swaps sort the corners: the first two leave the largest y in bottom, and
    // the third orders top and middle.
    int top = 0, middle = 1, bottom = 2;
    if (vertices[0].y > vertices[2].y) {
        top = 2;
        bottom = 0;
    }
    if (vertices[1].y > vertices[bottom].y) {
        middle = bottom;
        bottom = 1;
    }
    if (vertices[top].y > vertices[middle].y) {
        int t = top;
        top = middle;
        middle = t;
    }
    const tri_vertex &t = vertices[top], &m = vertices[middle], &b = vertices[bottom];
    if ((t.y >> 16) > H || (b.y >> 16) < 0) return;
    if ((vertices[0].x >> 16) < 0 && (vertices[1].x >> 16) < 0 && (vertices[2].x >> 16) < 0) return;
    if ((vertices[0].x >> 16) > W && (vertices[1].x >> 16) > W && (vertices[2].x >> 16) > W) return;

    // Heights as 64-bit 16.16 values: corners far apart must not overflow.
    int64_t total = int64_t{b.y} - t.y;
    // A triangle less than one row tall draws nothing, which also keeps the row divisor at 1 or
    // more.
    if (total < 0x10000) return;
    tri_edge long_edge = edge_between(t, b, static_cast<int32_t>(total >> 16));

    int64_t upper = int64_t{m.y} - t.y;
    // A flat top, with m within one row of t, skips the upper half.
    if (upper >= 0x10000) {
        tri_edge short_edge = edge_between(t, m, static_cast<int32_t>(upper >> 16));
        int64_t first = t.y;
        if (t.y < 0) {
            // With t.y = -0x30000, k = 3 rows are skipped.
            int32_t k = static_cast<int32_t>((-int64_t{t.y}) >> 16);
            advance(short_edge, k);
            advance(long_edge, k);
            first = 0;
        }
        // Both the extent and the rows it yields (extent >> 16) stop at row H.
        int64_t extent = (m.y >> 16) > H ? (int64_t{H} << 16) - first : m.y - first;
        if (extent > 0)
            draw_spans(pixels + W * (first >> 16), zbuf + W * (first >> 16), static_cast<int>(extent >> 16),
                       short_edge, long_edge, texture, long_edge.dx < short_edge.dx);
    }

    int64_t lower = int64_t{b.y} - m.y;
    if (lower >= 0x10000) {
        tri_edge short_edge = edge_between(m, b, static_cast<int32_t>(lower >> 16));
        int64_t first = m.y;
        if (m.y < 0) {
            advance(short_edge, static_cast<int32_t>((-int64_t{m.y}) >> 16));
            // The long edge is rebuilt from t and moved to row 0, because the upper half may not
            // have advanced it that far.
            tri_edge restart = edge_between(t, b, static_cast<int32_t>(total >> 16));
            advance(restart, static_cast<int32_t>((-int64_t{t.y}) >> 16));
            long_edge = restart;
            first = 0;
        }
        int64_t extent = (b.y >> 16) > H ? (int64_t{H} << 16) - first : b.y - first;
        if (extent > 0)
            draw_spans(pixels + W * (first >> 16), zbuf + W * (first >> 16), static_cast<int>(extent >> 16),
                       short_edge, long_edge, texture, short_edge.dx <= long_edge.dx);
    }
}
