// The show's time as the music that is heard: an estimate of the music's position at the loudspeaker,
// made from a sound device's requests for more sound, and the show time that follows it evenly. Pure
// arithmetic on seconds (music seconds and counter seconds), so that a scripted device can test it; the
// caller keeps it behind a lock when requests come on another thread.
#pragma once

struct heard_clock {
    // What the device has taken: seconds of music handed to it so far, and when it last asked. A device
    // that is starting may ask for several buffers at once to fill itself; it plays once a request comes at
    // least half a request's music after the one before (it had to play some before it asked again).
    double given = 0;
    double last_request = 0;
    bool asked = false, playing = false;
    // Recent requests as (counter seconds, music heard then less the counter seconds): the least of these
    // "offsets" over the last second is the estimate least ahead of the music (a device that fills its
    // buffers in a burst, or asks early, would otherwise put the picture ahead of the sound).
    static constexpr int RECENT = 64;
    double recent_at[RECENT] = {};
    double recent_offset[RECENT] = {};
    int recent_count = 0, recent_next = 0;
    // The show time last handed out, when, and the music's heard position estimated then.
    double shown = 0, shown_at = 0, heard = 0;
    bool showing = false;
};

// Show time never moves faster or slower than the counter by more than this share while it closes a small
// gap with the music: a tenth, too little to see, closes a buffer's 43 ms in under half a second.
constexpr double HEARD_SLEW = 0.1;
// A gap larger than this (seconds) is closed at once rather than slewed.
constexpr double HEARD_JUMP = 0.1;
// Requests older than this (seconds) no longer count for the estimate.
constexpr double HEARD_WINDOW = 1.0;

// Back to a device that never asked, at music position 0.
void heard_reset(heard_clock& c);
// The device asks for `seconds` of music at counter time `now`; `given_before` seconds of music were handed
// to it before this request, and `waiting` seconds of sound wait between what it asks for now and the
// loudspeaker (its own buffer and the system's output latency): the music heard at `now` is
// given_before - waiting.
void heard_request(heard_clock& c, double now, double given_before, double seconds, double waiting);
// The show time at counter time `now`, in music seconds: 0 until the device plays; then the music heard,
// advanced by the counter between requests so that frames move evenly, never ahead of the music given to
// the device and never backwards. A device that stops asking leaves it standing where its music ends.
double heard_position(heard_clock& c, double now);
// The music's heard position as last estimated by heard_position (before evening out), in music seconds.
inline double heard_estimate(const heard_clock& c) { return c.heard; }
