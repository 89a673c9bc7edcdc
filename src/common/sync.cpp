#include "common/sync.h"

#include <atomic>

#include "common/showtime.h"

namespace {

// Slot words: state (0 never fired, 1 fired and unreported, 2 reported), time, second and third value.
// They are single 32-bit words written by the player thread and read by the main thread without locks.
struct sync_slot {
    std::atomic<int32_t> state, time;
    std::atomic<uint32_t> second, third;
};
sync_slot sync_table[256];

} // namespace

void sync_callback(uint32_t value, uint32_t second, uint32_t third)
{
    sync_slot& s = sync_table[value & 255];
    s.state.store(1, std::memory_order_relaxed);
    s.time.store(clock_ms, std::memory_order_relaxed);
    s.third.store(third, std::memory_order_relaxed);
    s.second.store(second, std::memory_order_relaxed);
}

int sync_fired(int n)
{
    sync_slot& s = sync_table[n & 255];
    int32_t fired = 1;
    return s.state.compare_exchange_strong(fired, 2) ? 1 : 0;
}

int sync_recent(int n, int window_ms, int32_t* elapsed)
{
    sync_slot& s = sync_table[n & 255];
    if (s.state.load() == 0) return 0;
    int32_t d = static_cast<int32_t>(static_cast<uint32_t>(clock_ms) - static_cast<uint32_t>(s.time.load()));
    if (elapsed) *elapsed = d;
    return d < window_ms ? 1 : 0;
}

void sync_heard_before(uint32_t value, int32_t time, bool reported)
{
    sync_slot& s = sync_table[value & 255];
    s.state.store(reported ? 2 : 1);
    s.time.store(time);
}

void sync_clear()
{
    for (sync_slot& s : sync_table) {
        s.state = 0;
        s.time = 0;
        s.second = 0;
        s.third = 0;
    }
}
