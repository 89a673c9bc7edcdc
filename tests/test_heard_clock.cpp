// The heard clock against scripted sound devices: requests at given times with given sizes, and the show's
// frames reading it 60 times a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/heard_clock.h"

namespace {

constexpr double BUFFER = 2048.0 / 48000;  // seconds of music per request, and the device's own buffer
constexpr double FRAME = 1.0 / 60;

// A device opened at `start` (counter seconds): it plays a buffer of its own first, then the music, asking
// whenever one buffer is left to play, and says (as SDL does) that one buffer waits before what it asks for
// is heard; when it starts it may fill `prefill` buffers at once. It stops asking between stop_from and stop_until (a stall: what it
// has plays out, then it stands). The frames of the show read the clock every FRAME seconds.
struct scripted_device {
    double start = 0.2;
    int prefill = 1;
    double stop_from = 1e9, stop_until = 1e9;
    double jitter = 0;  // every other request comes this much late

    struct reading {
        double at, shown, given, heard;
    };

    std::vector<reading> run(double until) const
    {
        heard_clock c;
        heard_reset(c);
        std::vector<reading> out;
        double given = 0, played_until = start + BUFFER;  // counter time the sound given runs out
        for (int i = 0; i < prefill; ++i) {
            heard_request(c, start, given, BUFFER, BUFFER);
            given += BUFFER;
            played_until += BUFFER;
        }
        double next_request = played_until - BUFFER;
        double heard = 0;
        int n = 0;
        for (int frame = 0; frame * FRAME < until; ++frame) {
            const double t = frame * FRAME;
            while (next_request <= t) {
                if (next_request >= stop_from && next_request < stop_until) {
                    next_request = stop_until;
                    continue;
                }
                const double at = next_request + ((n++ % 2) ? jitter : 0);
                heard_request(c, at, given, BUFFER, BUFFER);
                // A device that ran dry starts again as it first did, with a buffer of its own.
                played_until = (played_until < at ? at + BUFFER : played_until) + BUFFER;
                given += BUFFER;
                next_request = played_until - BUFFER;
            }
            const double shown = heard_position(c, t);
            // Heard now: what was given, less what has yet to play (the music stands while a device's own
            // buffer plays).
            heard = std::max(heard, given - std::max(0.0, played_until - t));
            out.push_back({t, shown, given, heard});
        }
        return out;
    }
};

void expect_never_ahead_nor_back(const std::vector<scripted_device::reading>& r)
{
    for (size_t i = 1; i < r.size(); ++i) {
        EXPECT_GE(r[i].shown, r[i - 1].shown) << "backwards at " << r[i].at;
        EXPECT_LE(r[i].shown, r[i].given + 1e-12) << "ahead of the music given at " << r[i].at;
    }
}

} // namespace

// Before the device first asks, show time stands at the start; then it follows the music heard, frame by
// frame within a tenth of the frame's time, and within a few milliseconds of the music.
TEST(HeardClock, StandsUntilTheDeviceAsksThenFollowsTheMusicEvenly)
{
    for (double jitter : {0.0, 0.004}) {
        scripted_device d;
        d.jitter = jitter;
        const auto r = d.run(3.0);
        expect_never_ahead_nor_back(r);
        for (const auto& x : r) {
            if (x.at < d.start + BUFFER) EXPECT_EQ(x.shown, 0.0) << "at " << x.at;
        }
        for (size_t i = 1; i < r.size(); ++i) {
            if (r[i].at < 1.0) continue;
            const double step = r[i].shown - r[i - 1].shown;
            EXPECT_NEAR(step, FRAME, 0.1 * FRAME + 1e-9) << "uneven at " << r[i].at << " with jitter " << jitter;
            // A late request looks like music heard later: the show may trail by about that much.
            EXPECT_NEAR(r[i].shown, r[i].heard, 0.004 + 2 * jitter) << "at " << r[i].at << " with jitter " << jitter;
        }
    }
}

// A device that stops asking (suspended, stalled): show time stands where its music ends, and goes on with
// the music when it asks again, never ahead of it and in step again within half a second.
TEST(HeardClock, StandsWithAStalledDeviceAndGoesOnWithIt)
{
    scripted_device d;
    d.stop_from = 1.0;
    d.stop_until = 2.0;
    const auto r = d.run(3.5);
    expect_never_ahead_nor_back(r);
    double stood = -1;
    for (const auto& x : r) {
        if (x.at > 1.3 && x.at < 2.0) {
            if (stood < 0) stood = x.shown;
            EXPECT_EQ(x.shown, stood) << "moved while the device stood, at " << x.at;
        }
        if (x.at > 2.5) {
            EXPECT_NEAR(x.shown, x.heard, 0.004) << "out of step after the stall, at " << x.at;
        }
    }
    EXPECT_GT(stood, 0.7);
}

// A device that fills several buffers at once when it starts must not put the picture ahead of the sound.
TEST(HeardClock, ABurstOfRequestsAtTheStartDoesNotRunAhead)
{
    scripted_device d;
    d.prefill = 4;
    const auto r = d.run(2.0);
    expect_never_ahead_nor_back(r);
    for (const auto& x : r) EXPECT_LE(x.shown, x.heard + 0.003) << "ahead of the music heard at " << x.at;
    EXPECT_NEAR(r.back().shown, r.back().heard, 0.006);
}
