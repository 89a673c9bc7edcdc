// The morph part's fixed-layout files, the glyph bitmap GRTTXT.SCX and the twister texture TWISTTEX.32B:
// the input is loaded as each of them, kept or refused by the same size checks the part makes when it
// starts, and a kept file is read as the frames read it: every text line, and every twister row from three
// column starts at a phase taken from the input. A check that lets a short file through is caught by the
// sanitizer as a read past the file's bytes.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "image/pixmap.h"
#include "parts/morph_internal.h"

namespace {

pixmap* key_frame()
{
    static pixmap* frame = [] {
        if (!morph_build_tables()) std::abort();
        return pixmap_create(320, 240, 0);
    }();
    // Key colour everywhere: every twister row runs from its first column to the right edge.
    mem_set32(frame->pixels, MORPH_KEY, 320 * 240);
    return frame;
}

// The loaded file in a block of exactly its size: io_load adds a terminating zero, behind which a read one
// byte past the file would go unnoticed.
std::unique_ptr<uint8_t[]> exactly(const uint8_t* loaded, int size)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[static_cast<size_t>(size)]);
    std::memcpy(copy.get(), loaded, static_cast<size_t>(size));
    return copy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pixmap* frame = key_frame();
    const char* path = fuzz_input_file(data, size);

    // The glyph file: refused when shorter than its text needs.
    int glyph_size = 0;
    uint8_t* glyphs = io_load(path, &glyph_size);
    if (glyphs && glyph_size >= morph_glyph_bytes_needed()) {
        std::unique_ptr<uint8_t[]> exact = exactly(glyphs, glyph_size);
        for (int line = -1; line <= MORPH_TEXT_LINES; ++line) morph_text(frame, exact.get(), line);
    }
    if (glyphs) mem_release(glyphs);

    // The twister texture: dropped (no twister) when shorter than its rows.
    int twist_size = 0;
    uint8_t* texture = io_load(path, &twist_size);
    if (texture && twist_size >= TWIST_TEX_W * TWIST_TEX_ROWS * 4) {
        std::unique_ptr<uint8_t[]> exact = exactly(texture, twist_size);
        int phase = size >= 2 ? (data[0] | data[1] << 8) & 511 : 0;
        for (int offset : {0, 1, size >= 3 ? data[2] % 160 : 159}) {
            key_frame();
            morph_twister(frame, reinterpret_cast<const uint32_t*>(exact.get()), 240, offset, phase);
        }
    }
    if (texture) mem_release(texture);
    return 0;
}
