// The offline driver: keeps each shown frame as RGB rows and hands every frame of the show to a sink (shots,
// recordings). It opens no window and needs no display; frames are numbered by the virtual clock.
#include <iterator>
#include <vector>

#include "common/error_text.h"
#include "display/drivers.h"
#include "platform/platform.h"

namespace {

std::vector<uint32_t> shown;  // width*height pixels as blitted, top row first
std::vector<uint8_t> frame;   // the same as RGB bytes, made when asked for
int width = 0, height = 0;
bool is_open = false;
bool has_frame = false;
bool rgb_stale = true;
bool show_over = false;
capture_sink sink = nullptr;

enum capture_error_code { CAPTURE_OK, CAPTURE_BAD_SIZE, CAPTURE_ERROR_COUNT };
constexpr const char* capture_texts[] = {"[capture] No error, so far...", "[capture] Bad frame size"};
static_assert(std::size(capture_texts) == CAPTURE_ERROR_COUNT, "every error code has its text");
int error_code = CAPTURE_OK;

int cap_open(int w, int h, const char*, unsigned)
{
    if (w <= 0 || h <= 0) {
        error_code = CAPTURE_BAD_SIZE;
        return 0;
    }
    width = w;
    height = h;
    shown.assign(static_cast<size_t>(w) * h, 0);
    frame.assign(static_cast<size_t>(w) * h * 3, 0);
    rgb_stale = false;
    is_open = true;
    return 1;
}

int cap_close()
{
    if (!is_open) return 0;
    is_open = false;
    return 1;
}

int cap_blit(int dst_x, int dst_y, const pixmap* src, int src_x, int src_y, int w, int h)
{
    if (!is_open) return 0;
    blit_rect r{dst_x, dst_y, src_x, src_y, w, h};
    // The pixels are kept as they are; most frames of a shot run are never looked at, so the RGB bytes are
    // made only when capture_frame asks for them.
    if (display_clip(r, src, width, height))
        for (int k = 0; k < r.height; ++k)
            mem_copy32(shown.data() + static_cast<size_t>(r.dst_y + k) * width + r.dst_x,
                       src->pixels + src->rows[r.src_y + k] + r.src_x, static_cast<uint32_t>(r.width));
    has_frame = true;
    rgb_stale = true;
    // The frame shown after the k-th clock reading of the show is frame k-1; loading screens come before.
    int64_t reads = plat_clock_reads();
    if (reads > 0 && sink) sink(reads - 1);
    return 1;
}

int cap_control(int code, void*) { return code == DISPLAY_WAIT ? 1 : 0; }

const char* cap_error_text()
{
    return take_error_text(capture_texts, CAPTURE_ERROR_COUNT, error_code, "[capture] Ambiguous error...");
}

// Escape is "held" once the sink has all it wanted: the show then ends as if the user left it.
int cap_key_down(int index) { return index == KEY_ESCAPE && show_over ? 1 : 0; }

} // namespace

const display_driver capture_driver = {
    .name = "capture",
    .description = "Offline frame capture / v1.0 / the Velmora Passage team",
    .open = cap_open,
    .close = cap_close,
    .blit = cap_blit,
    .control = cap_control,
    .error_text = cap_error_text,
    .key_down = cap_key_down,
};

void capture_set_sink(capture_sink s)
{
    sink = s;
    show_over = false;
}

void capture_end_show() { show_over = true; }

const uint8_t* capture_frame(int* w, int* h)
{
    if (!has_frame) return nullptr;
    if (rgb_stale) {
        uint8_t* d = frame.data();
        for (uint32_t p : shown) {
            *d++ = static_cast<uint8_t>(p);
            *d++ = static_cast<uint8_t>(p >> 8);
            *d++ = static_cast<uint8_t>(p >> 16);
        }
        rgb_stale = false;
    }
    *w = width;
    *h = height;
    return frame.data();
}
