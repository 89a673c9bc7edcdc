#include "platform/heard_clock.h"

#include <algorithm>

void heard_reset(heard_clock& c) { c = heard_clock{}; }

void heard_request(heard_clock& c, double now, double given_before, double seconds, double waiting)
{
    c.recent_at[c.recent_next] = now;
    c.recent_offset[c.recent_next] = given_before - waiting - now;
    c.recent_next = (c.recent_next + 1) % heard_clock::RECENT;
    c.recent_count = std::min(c.recent_count + 1, heard_clock::RECENT);
    c.given = given_before + seconds;
    if (c.asked && now - c.last_request >= 0.5 * seconds) c.playing = true;
    c.last_request = now;
    c.asked = true;
}

double heard_position(heard_clock& c, double now)
{
    if (!c.playing) return c.shown;
    // The least offset among the requests of the last second; the newest always counts.
    const int newest = (c.recent_next + heard_clock::RECENT - 1) % heard_clock::RECENT;
    double offset = c.recent_offset[newest];
    for (int i = 0; i < c.recent_count; ++i)
        if (now - c.recent_at[i] <= HEARD_WINDOW) offset = std::min(offset, c.recent_offset[i]);
    c.heard = std::min(now + offset, c.given);
    // Nothing heard yet: the show stands at its start.
    if (!c.showing && c.heard <= c.shown) return c.shown;
    double p = c.heard;
    if (c.showing) {
        // Close a small gap by running a little fast or slow; a large one at once, forwards, or by standing
        // while the music catches up (the show never goes back).
        const double dt = std::max(0.0, now - c.shown_at);
        const double predicted = c.shown + dt;
        const double gap = c.heard - predicted;
        if (gap >= -HEARD_JUMP && gap <= HEARD_JUMP) p = predicted + std::clamp(gap, -HEARD_SLEW * dt, HEARD_SLEW * dt);
    }
    p = std::max(std::min(p, c.given), c.shown);
    c.shown = p;
    c.shown_at = now;
    c.showing = true;
    return p;
}
