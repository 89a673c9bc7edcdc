// Pixel formats of a display surface: classifying a surface's format and converting pixmap rows (red in
// byte 0, green in byte 1, blue in byte 2) into it.
#pragma once
#include <cstdint>

// A surface's pixel format as the display reports it.
struct surface_pixel_format {
    uint32_t flags;  // SURFACE_DIRECT_COLOUR: the masks are valid
    uint32_t bits;   // bits per pixel
    uint32_t red_mask, green_mask, blue_mask;
};
constexpr uint32_t SURFACE_DIRECT_COLOUR = 0x40;

// How a surface's pixels are written.
enum surface_format_code {
    SURFACE_UNSUPPORTED = 0,
    SURFACE_16_RED_LOW = 1,   // 16 bits: red 0-4, green 5-10, blue 11-15
    SURFACE_16_RED_HIGH = 2,  // 16 bits: red 11-15, green 5-10, blue 0-4
    SURFACE_16_TABLES = 3,    // any other 16-bit layout, through r16/g16/b16
    SURFACE_32_RED_LOW = 4,   // 32 bits: red byte 0, green byte 1, blue byte 2 (the pixmap's own layout)
    SURFACE_32_RED_HIGH = 5,  // 32 bits: red byte 2, green byte 1, blue byte 0
    SURFACE_32_TABLES = 6,    // any other 32-bit layout, through r32/g32/b32
};

// A surface's format code and, for codes 3 and 6, the channel tables (value of channel level 0..255).
struct surface_converter {
    int code = SURFACE_UNSUPPORTED;
    uint16_t r16[256], g16[256], b16[256];
    uint32_t r32[256], g32[256], b32[256];
};

// Sets out's code (and tables) for a direct-colour 16- or 32-bit format and returns 1; 0 for any other
// format (palette, 24 bits, an empty mask), leaving out's code SURFACE_UNSUPPORTED.
int classify_surface_format(const surface_pixel_format& format, surface_converter* out);
// Bytes per surface pixel of a supported code: 2 (codes 1-3) or 4 (codes 4-6).
int surface_bytes_per_pixel(int code);
// Converts rows pixmap pixels into the surface: count pixels per row from src into consecutive surface
// pixels at dst, then src advances row_length pixels and dst pitch bytes. The code must be supported.
void surface_convert_rows(const surface_converter& conv, const uint32_t* src, int row_length, void* dst, int pitch,
                          int count, int rows);
