/*
 * Turns a reported surface format into one of six write methods, then converts pixmap rows into
 * that surface. classify_surface_format finds each channel's place with mask_shift, matches the
 * four common layouts exactly and fills channel tables for any other 16- or 32-bit layout.
 * surface_convert_rows then dispatches on the stored code, with rows_of walking the rows by source
 * row length and destination pitch while a per-pixel lambda does the packing. A converter must be
 * classified before any conversion uses it.
 */
#include "display/convert.h"

#include "common/memory.h"

namespace {

// Zero bits below the lowest set bit of a non-zero mask.
int mask_shift(uint32_t m)
{
    // The mask must be non-zero or the loop never stops; the caller rejects empty masks first.
    // Example: 0xF800 gives 11.
    int s = 0;
    while (!(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}

// Pitch is in bytes and may be more than count times the pixel size, so the destination moves on
// by bytes while the source moves on by whole pixels.
template <class Pixel, class Convert>
void rows_of(const uint32_t* src, int row_length, void* dst, int pitch, int count, int rows, Convert convert)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    for (int y = 0; y < rows; ++y) {
        Pixel* out = reinterpret_cast<Pixel*>(d);
        for (int x = 0; x < count; ++x) out[x] = convert(src[x]);
        src += row_length;
        d += pitch;
    }
}

} // namespace

int classify_surface_format(const surface_pixel_format& f, surface_converter* out)
{
    // Set before any check, so every return of 0 leaves the code unsupported.
    out->code = SURFACE_UNSUPPORTED;
    if (!(f.flags & SURFACE_DIRECT_COLOUR)) return 0;
    if (!f.red_mask || !f.green_mask || !f.blue_mask) return 0;
    const int rs = mask_shift(f.red_mask), gs = mask_shift(f.green_mask), bs = mask_shift(f.blue_mask);
    // The channel maxima: a green mask of 0x07E0 gives shift 5 and maximum 63.
    const uint32_t rmax = f.red_mask >> rs, gmax = f.green_mask >> gs, bmax = f.blue_mask >> bs;
    if (f.bits == 16) {
        if (rs == 0 && gs == 5 && bs == 11) {
            out->code = SURFACE_16_RED_LOW;
        } else if (rs == 11 && gs == 5 && bs == 0) {
            out->code = SURFACE_16_RED_HIGH;
        } else {
            out->code = SURFACE_16_TABLES;
            // Level i of 255 scaled to the channel's range, truncated, at the channel's place. 64-bit
            // products: a mask may be up to 32 bits wide.
            for (uint64_t i = 0; i < 256; ++i) {
                // Example: a 5-bit channel (maximum 31) maps level 128 to 128*31/255 = 15 and
                // level 255 to 31.
                out->r16[i] = static_cast<uint16_t>(((i * rmax) / 255) << rs);
                out->g16[i] = static_cast<uint16_t>(((i * gmax) / 255) << gs);
                out->b16[i] = static_cast<uint16_t>(((i * bmax) / 255) << bs);
            }
        }
        return 1;
    }
    if (f.bits == 32) {
        if (rs == 0 && gs == 8 && bs == 16) {
            out->code = SURFACE_32_RED_LOW;
        } else if (rs == 16 && gs == 8 && bs == 0) {
            out->code = SURFACE_32_RED_HIGH;
        } else {
            out->code = SURFACE_32_TABLES;
            // 8-bit channels are assumed: level i goes unscaled to the channel's place.
            for (uint32_t i = 0; i < 256; ++i) {
                out->r32[i] = i << rs;
                out->g32[i] = i << gs;
                out->b32[i] = i << bs;
            }
        }
        return 1;
    }
    return 0;
}

// SURFACE_UNSUPPORTED also gives 2.
int surface_bytes_per_pixel(int code) { return code >= SURFACE_32_RED_LOW ? 4 : 2; }

void surface_convert_rows(const surface_converter& c, const uint32_t* src, int row_length, void* dst, int pitch,
                          int count, int rows)
{
    switch (c.code) {
    case SURFACE_16_RED_LOW:
        rows_of<uint16_t>(src, row_length, dst, pitch, count, rows, [](uint32_t p) {
            // Keeps the top 5, 6 and 5 bits of each channel: red 0xFF, green 0x80, blue 0 packs to
            // 31 | 32<<5 = 0x041F.
            return static_cast<uint16_t>((p & 0xFF) >> 3 | ((p >> 8 & 0xFF) >> 2) << 5 | ((p >> 16 & 0xFF) >> 3) << 11);
        });
        break;
    case SURFACE_16_RED_HIGH:
        rows_of<uint16_t>(src, row_length, dst, pitch, count, rows, [](uint32_t p) {
            return static_cast<uint16_t>(((p & 0xFF) >> 3) << 11 | ((p >> 8 & 0xFF) >> 2) << 5 | (p >> 16 & 0xFF) >> 3);
        });
        break;
    case SURFACE_16_TABLES:
        rows_of<uint16_t>(src, row_length, dst, pitch, count, rows, [&c](uint32_t p) {
            return static_cast<uint16_t>(c.r16[p & 0xFF] | c.g16[p >> 8 & 0xFF] | c.b16[p >> 16 & 0xFF]);
        });
        break;
    case SURFACE_32_RED_LOW: {
        // The pixmap's own layout: each row is one block copy.
        uint8_t* d = static_cast<uint8_t*>(dst);
        for (int y = 0; y < rows; ++y, src += row_length, d += pitch)
            mem_copy32(d, src, static_cast<uint32_t>(count));
        break;
    }
    case SURFACE_32_RED_HIGH:
        // Bytes 0 and 2 exchanged, 1 and 3 kept.
        rows_of<uint32_t>(src, row_length, dst, pitch, count, rows,
                          [](uint32_t p) { return (p & 0xFF00FF00u) | (p & 0xFF) << 16 | (p >> 16 & 0xFF); });
        break;
    case SURFACE_32_TABLES:
        rows_of<uint32_t>(src, row_length, dst, pitch, count, rows,
                          [&c](uint32_t p) { return c.r32[p & 0xFF] | c.g32[p >> 8 & 0xFF] | c.b32[p >> 16 & 0xFF]; });
        break;
    // SURFACE_UNSUPPORTED and any unknown code write nothing.
    default: break;
    }
}
