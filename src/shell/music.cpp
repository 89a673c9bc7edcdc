#include "shell/music.h"

#include "common/marks.h"
#include "platform/dialog.h"
#include "platform/platform.h"

namespace {
int start_order = 0, start_row = 0;
bool at_part = false;  // the start is where a part begins: its first row's mark 1 ended the part before
}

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
    int seen = 0;
    for (int i = 0; i < plat_music_mark_count(); ++i) {
        plat_mark m = plat_music_mark(i);
        if (m.value == MARK_NEXT_PART && ++seen == n) {
            start_order = m.order;
            start_row = m.row;
            at_part = true;
            return 1;
        }
    }
    return 0;
}

int music_play() { return plat_music_play(start_order, start_row, !at_part, sync_callback); }

int music_poll() { return plat_music_poll(); }

int music_stop() { return plat_music_stop(); }

const char* music_error_text() { return plat_music_error(); }
