#include "image/tga.h"

#include <cstring>
#include <iterator>
#include <utility>

#include "io/io.h"

int tga_error = TGA_OK;

namespace {

// Swaps rows i and height-1-i through a one-row buffer; false when the buffer cannot be had.
bool flip_vertically(pixmap* p)
{
    uint32_t* row = static_cast<uint32_t*>(mem_get(static_cast<size_t>(p->width) * 4));
    if (!row) return false;
    uint32_t w = static_cast<uint32_t>(p->width);
    for (int i = 0; i < p->height / 2; ++i) {
        uint32_t* a = p->pixels + p->rows[i];
        uint32_t* b = p->pixels + p->rows[p->height - 1 - i];
        mem_copy32(row, a, w);
        mem_copy32(a, b, w);
        mem_copy32(b, row, w);
    }
    mem_release(row);
    return true;
}

void mirror(pixmap* p)
{
    for (int y = 0; y < p->height; ++y) {
        uint32_t* r = p->pixels + p->rows[y];
        for (int j = 0; j < p->width / 2; ++j) std::swap(r[j], r[p->width - 1 - j]);
    }
}

constexpr const char* tga_texts[] = {
    "[TGA]: No error.",         "[TGA]: File not found.",    "[TGA]: Unsupported type.",
    "[TGA]: Error with PIXMAP.", "[TGA]: No memory.",         "[TGA]: Error while writing.",
    "[TGA]: Error while opening file.",
};
static_assert(std::size(tga_texts) == TGA_ERROR_COUNT, "every error code has its text");

// One way out of a failed load: the code kept, the file closed and the picture made so far released.
pixmap* fail(io_file* f, pixmap* p, int code)
{
    tga_error = code;
    io_close(f);
    pixmap_release(p);
    return nullptr;
}

} // namespace

pixmap* tga_load(const char* name)
{
    tga_error = 0;
    io_file* f = io_open(name, "rb");
    if (!f) {
        tga_error = TGA_NOT_FOUND;
        return nullptr;
    }
    // TGA numbers are little-endian, whatever the driver assumes.
    io_control(f, IO_MARK_LITTLE, nullptr);
    uint8_t h[18];
    if (io_read(h, 1, 18, f) != 18) return fail(f, nullptr, TGA_UNSUPPORTED);
    int id_length = h[0], map_type = h[1], image_type = h[2];
    int map_length = h[5] | h[6] << 8, map_entry_bits = h[7];
    int width = h[12] | h[13] << 8, height = h[14] | h[15] << 8;
    int bits = h[16], descriptor = h[17];
    uint8_t skip[256];
    if (id_length && io_read(skip, 1, id_length, f) != id_length) return fail(f, nullptr, TGA_UNSUPPORTED);
    if (map_type != 0) {
        void* map = mem_get(static_cast<size_t>(map_length) * 4);
        if (!map) return fail(f, nullptr, TGA_NO_MEMORY);
        mem_release(map);
    }
    if (image_type != 2 || (bits != 16 && bits != 24 && bits != 32)) return fail(f, nullptr, TGA_UNSUPPORTED);
    // A colour map, when present, lies between the identification field and the pixels: pass over it.
    if (map_type != 0) {
        int64_t map_bytes = static_cast<int64_t>(map_length) * ((map_entry_bits + 7) / 8);
        for (; map_bytes > 0; map_bytes -= 256) {
            int n = map_bytes < 256 ? static_cast<int>(map_bytes) : 256;
            if (io_read(skip, 1, n, f) != n) return fail(f, nullptr, TGA_UNSUPPORTED);
        }
    }
    // The file must hold every pixel it announces: a shorter one is damaged.
    int64_t pixel_bytes = static_cast<int64_t>(width) * height * (bits / 8);
    int64_t here = io_control(f, IO_TELL, nullptr);
    int size = io_size(f);
    if (size < 0 || here < 0 || size - here < pixel_bytes) return fail(f, nullptr, TGA_UNSUPPORTED);

    pixmap* p = pixmap_create(width, height, PIXMAP_CLEAR);
    if (!p) return fail(f, nullptr, TGA_OK);
    uint32_t* px = p->pixels;
    size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) {
        if (bits == 16) {
            uint32_t v = io_read_u16(f);
            px[i] = 0xFF000000u | ((v >> 10) & 31) | ((v >> 5) & 31) << 8 | (v & 31) << 16;  // fourth byte left as cleared
        } else {
            uint8_t b[4] = {0, 0, 0, 0};
            io_read(b, 1, bits / 8, f);
            px[i] = b[2] | b[1] << 8 | b[0] << 16 | static_cast<uint32_t>(b[3]) << 24;
        }
    }
    int origin = (descriptor >> 4) & 3;
    if ((origin == 0 || origin == 1) && !flip_vertically(p)) return fail(f, p, TGA_NO_MEMORY);
    if (origin == 1 || origin == 3) mirror(p);
    io_close(f);
    return p;
}

const char* tga_message() { return tga_error >= 0 && tga_error < TGA_ERROR_COUNT ? tga_texts[tga_error] : "[TGA]: Unknown Error."; }
