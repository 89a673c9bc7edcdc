// The offline driver: keeps each shown frame as RGB and writes the frames shown at the requested show
// times as PNG files. It opens no window and needs no display; frames are numbered by the virtual clock.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "display/drivers.h"
#include "platform/platform.h"

namespace {

std::vector<uint8_t> frame;  // width*height*3 bytes, top row first
int width = 0, height = 0;
bool is_open = false;
bool has_frame = false;

std::string out_dir = ".";
std::vector<int64_t> shot_frames;  // sorted frame numbers still to write
int written = 0;
int error_code = 0;

int cap_open(int w, int h, const char*, unsigned)
{
    if (w <= 0 || h <= 0) {
        error_code = 1;
        return 0;
    }
    width = w;
    height = h;
    frame.assign(static_cast<size_t>(w) * h * 3, 0);
    is_open = true;
    return 1;
}

int cap_close()
{
    if (!is_open) return 0;
    is_open = false;
    return 1;
}

void write_shots(int64_t index)
{
    while (!shot_frames.empty() && shot_frames.front() <= index) {
        if (shot_frames.front() == index) {
            char name[64];
            std::snprintf(name, sizeof name, "/frame_%06lld.png", static_cast<long long>(index));
            std::string path = out_dir + name;
            if (plat_write_png(path.c_str(), frame.data(), width, height)) {
                ++written;
                std::printf("wrote %s\n", path.c_str());
            } else {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
            }
        }
        shot_frames.erase(shot_frames.begin());
    }
}

int cap_blit(int dst_x, int dst_y, const pixmap* src, int src_x, int src_y, int w, int h)
{
    if (!is_open) return 0;
    blit_rect r{dst_x, dst_y, src_x, src_y, w, h};
    if (display_clip(r, src, width, height)) {
        for (int k = 0; k < r.height; ++k) {
            const uint32_t* s = src->pixels + src->rows[r.src_y + k] + r.src_x;
            uint8_t* d = frame.data() + (static_cast<size_t>(r.dst_y + k) * width + r.dst_x) * 3;
            for (int i = 0; i < r.width; ++i, d += 3) {
                d[0] = static_cast<uint8_t>(s[i]);
                d[1] = static_cast<uint8_t>(s[i] >> 8);
                d[2] = static_cast<uint8_t>(s[i] >> 16);
            }
        }
    }
    has_frame = true;
    // The frame shown after the k-th clock reading of the show is frame k-1; loading screens come before.
    int64_t reads = plat_clock_reads();
    if (reads > 0) write_shots(reads - 1);
    return 1;
}

int cap_control(int code, void*) { return code == 7 ? 1 : 0; }

int cap_enum_modes(mode_callback callback, int user)
{
    mode_info m{-1, -1, -1};
    callback(&m, user);
    return 1;
}

const char* cap_error_text()
{
    const char* t = error_code == 0 ? "[capture] No error, so far..." : "[capture] Bad frame size";
    error_code = 0;
    return t;
}

// Escape is "held" once the last requested shot is written: the show then ends as if the user left it.
int cap_key_down(int index) { return index == KEY_ESCAPE && written > 0 && shot_frames.empty() ? 1 : 0; }
int cap_zero() { return 0; }
int cap_zero_stick(int) { return 0; }
void cap_flush() {}

} // namespace

const display_driver capture_driver = {
    "capture", "Offline frame capture / v1.0 / the Velmora Passage team",
    cap_open, cap_close, cap_blit, cap_control, cap_enum_modes, cap_error_text, cap_key_down, cap_zero,
    cap_flush, cap_zero, cap_zero, cap_zero, cap_zero, cap_zero, cap_zero_stick, cap_zero_stick, cap_zero_stick,
};

void capture_setup(const char* dir, const double* times, int count, int fps)
{
    out_dir = dir;
    shot_frames.clear();
    for (int i = 0; i < count; ++i)
        shot_frames.push_back(static_cast<int64_t>(std::floor(times[i] * fps + 1e-6)));
    std::sort(shot_frames.begin(), shot_frames.end());
    written = 0;
}

const uint8_t* capture_frame(int* w, int* h)
{
    if (!has_frame) return nullptr;
    *w = width;
    *h = height;
    return frame.data();
}

int capture_written() { return written; }
