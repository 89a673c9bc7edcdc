#include "shell/music.h"

#include <cmath>

#include "common/marks.h"
#include "platform/dialog.h"
#include "platform/platform.h"

namespace {
int start_order = 0, start_row = 0;
int start_part = 0;   // the part the start begins (0: the module's start)
double start_seconds = 0;

// Whether mark a's row comes before mark b's or is the same row (the marks are listed in playing order).
bool same_or_earlier_row(const plat_mark& a, const plat_mark& b)
{
    return a.order < b.order || (a.order == b.order && a.row <= b.row);
}
} // namespace

int music_startup() { return plat_music_startup(); }

// The interactive sound set-up: device, rate and buffer, kept for music_load without detection.
int music_configure(void* window) { return plat_sound_setup(window); }

int music_load(const char* file_name, int detect)
{
    plat_music_detect(detect);
    if (!plat_music_load(file_name)) return 0;
    sync_clear();
    return 1;
}

int music_start_at_part(int n)
{
    start_order = start_row = start_part = 0;
    start_seconds = 0;
    if (n == 0) return 1;
    int seen = 0;
    for (int i = 0; i < plat_music_mark_count(); ++i) {
        plat_mark m = plat_music_mark(i);
        if (m.value == MARK_NEXT_PART && ++seen == n) {
            start_order = m.order;
            start_row = m.row;
            start_part = n;
            start_seconds = m.seconds;
            return 1;
        }
    }
    return 0;
}

double music_part_seconds(int n)
{
    int seen = 0;
    for (int i = 0; i < plat_music_mark_count() && n > 0; ++i) {
        const plat_mark m = plat_music_mark(i);
        if (m.value == MARK_NEXT_PART && ++seen == n) return m.seconds;
    }
    return n == 0 ? 0 : -1;
}

int music_play() { return plat_music_play(start_order, start_row, start_part == 0, sync_callback); }

void music_heard_before_start(int32_t first_clock, const unsigned* takes)
{
    if (start_part == 0) return;
    const int count = plat_music_mark_count();
    const plat_mark start{start_order, start_row, MARK_NEXT_PART, start_seconds};
    for (int i = 0; i < count; ++i) {
        const plat_mark m = plat_music_mark(i);
        if (!same_or_earlier_row(m, start)) break;
        // The first part whose frames came after this mark was heard: marks 1 up to its row have passed.
        int after = 0;
        for (int k = 0; k < count && same_or_earlier_row(plat_music_mark(k), m); ++k)
            if (plat_music_mark(k).value == MARK_NEXT_PART) ++after;
        // The main loop takes every mark 1; a part that takes a mark on each of its frames took it if it
        // played after the mark was heard.
        bool reported = m.value == MARK_NEXT_PART;
        for (int p = after; p < start_part && !reported; ++p)
            reported = m.value < 32 && (takes[p] & (1u << m.value)) != 0;
        const double before_ms = std::round((start_seconds - m.seconds) * 1000);
        sync_heard_before(static_cast<uint32_t>(m.value),
                          static_cast<int32_t>(static_cast<uint32_t>(first_clock) - static_cast<uint32_t>(before_ms)),
                          reported);
    }
}

int music_poll() { return plat_music_poll(); }

int music_stop() { return plat_music_stop(); }

const char* music_error_text() { return plat_music_error(); }
