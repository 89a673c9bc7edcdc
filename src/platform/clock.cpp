#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/fail.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {
unsigned failing_mask = 0;

int virtual_fps = 0;      // 0: the real counter
int64_t virtual_reads = -1;
// The virtual counter starts well away from 0: the parts treat a clock of 0 as "no start time taken yet".
constexpr uint64_t virtual_origin_ms = 1000000;

// Time the process stood still: counter ticks taken out of the clock, and the main loop's last reading.
std::atomic<uint64_t> stood_still{0};
std::atomic<uint64_t> last_read{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "read and written in a signal handler");
} // namespace

uint64_t clock_running_counter() { return SDL_GetPerformanceCounter() - stood_still.load(); }

void clock_continued()
{
    // The process stopped somewhere after the main loop's last reading: from then on nothing of the
    // program ran, so the silent clock runs on from the last frame by no more than the frame's own work. A
    // sound device's music stood still too, and the heard clock follows it by itself.
    const uint64_t from = last_read.load(), now = SDL_GetPerformanceCounter();
    if (from && now > from) stood_still.fetch_add(now - from);
}

void plat_fail(unsigned mask) { failing_mask = mask; }
bool plat_failing(unsigned service) { return (failing_mask & service) != 0; }

uint64_t plat_counter()
{
    if (virtual_fps > 0) {
        // Ticks of 1/(1000*fps) s: frame k lies exactly k*1000 ticks after the origin.
        uint64_t k = static_cast<uint64_t>(++virtual_reads);
        return virtual_origin_ms * static_cast<uint64_t>(virtual_fps) + k * 1000;
    }
    const uint64_t now = SDL_GetPerformanceCounter();
    last_read.store(now);
    // While the music plays, show time is the music's time at the loudspeaker.
    uint64_t show = 0;
    if (music_show_ticks(&show)) return show;
    return now - stood_still.load();
}

uint64_t plat_counter_frequency()
{
    if (plat_failing(PLAT_FAIL_COUNTER)) return 0;
    if (virtual_fps > 0) return 1000 * static_cast<uint64_t>(virtual_fps);
    return SDL_GetPerformanceFrequency();
}

uint64_t plat_real_counter() { return SDL_GetPerformanceCounter(); }

uint64_t plat_real_counter_frequency() { return SDL_GetPerformanceFrequency(); }

void plat_clock_virtual(int fps)
{
    virtual_fps = fps;
    virtual_reads = -1;
}

void plat_clock_restart()
{
    if (virtual_fps > 0) virtual_reads = -1;
}

int64_t plat_clock_reads() { return virtual_fps > 0 ? virtual_reads + 1 : -1; }

int plat_clock_fps() { return virtual_fps; }

void plat_sleep_ms(int ms) { SDL_Delay(static_cast<Uint32>(ms)); }

int plat_processor_count()
{
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}
