// The music layer: any bytes load as a module or fail with the player's reason; the sync marks of a
// loaded module are read back and short stretches are played offline, from the start and from the first
// marks, so that the lookup of each row's marks runs as the show runs it.
#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"

namespace {

int marks_heard = 0;

void count_mark(uint32_t, uint32_t, uint32_t) { ++marks_heard; }

// Plays from (order, row) for `frames` frames of the virtual clock at 60 per second: half a second at
// most, whatever the module's tempo, so that each input stays quick.
void play_a_little(int order, int row, bool report_first_row, int frames)
{
    plat_clock_virtual(60);
    if (!plat_music_play(order, row, report_first_row, count_mark)) std::abort();  // a loaded module plays
    for (int k = 0; k < frames; ++k) {
        plat_counter();
        plat_music_poll();
    }
    plat_music_stop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    plat_music_output(PLAT_AUDIO_OFFLINE);
    if (!plat_music_load_bytes(data, size)) {
        if (!plat_music_error()[0]) std::abort();  // a failure always gives its reason
        return 0;
    }
    const int count = plat_music_mark_count();
    for (int i = 0; i < count; ++i) {
        plat_mark m = plat_music_mark(i);
        if (m.value < 0 || m.value > 255 || m.order < 0 || m.row < 0) std::abort();
    }
    play_a_little(0, 0, true, 30);
    // From the first few marks, as the show starts at a part.
    for (int i = 0; i < count && i < 4; ++i) {
        plat_mark m = plat_music_mark(i);
        play_a_little(m.order, m.row, i % 2 == 0, 4);
    }
    return 0;
}
