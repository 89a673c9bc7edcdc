#include <gtest/gtest.h>

#include "platform/platform.h"
#include "shell/stats.h"

// Twenty frames of part 1 taking 1..20 ms to render: mean 10.5, 95th percentile 19, worst 20; at 100 Hz
// (10 ms a refresh) the five frames over 15 ms in all missed a refresh.
TEST(Stats, MeanPercentileWorstAndLateFrames)
{
    stats_start(100);
    for (int i = 1; i <= 20; ++i) stats_frame(1, i, 0, 0);
    stats_frame(2, 1, 0, 0.5);
    stats_summary s = stats_part(1);
    EXPECT_EQ(s.frames, 20);
    EXPECT_DOUBLE_EQ(s.mean_ms[STATS_RENDER], 10.5);
    EXPECT_DOUBLE_EQ(s.p95_ms[STATS_RENDER], 19);
    EXPECT_DOUBLE_EQ(s.worst_ms[STATS_RENDER], 20);
    EXPECT_DOUBLE_EQ(s.worst_ms[STATS_TOTAL], 20);
    EXPECT_EQ(s.missed, 5);
    stats_summary all = stats_part(-1);
    EXPECT_EQ(all.frames, 21);
    EXPECT_DOUBLE_EQ(all.worst_ms[STATS_PRESENT], 0.5);
    EXPECT_EQ(stats_part(0).frames, 0);
    stats_start(60);
    EXPECT_EQ(stats_part(-1).frames, 0);
}

// A part's change is its first half second: at 100 Hz its first fifty frames. A slow first frame counts
// there and as late; a slow frame later in the part counts as late only. The whole show's change is the
// worst over every part's start.
TEST(Stats, WorstFrameAtEachPartChange)
{
    stats_start(100);
    for (int i = 0; i < 10; ++i) stats_frame(0, 1, 0, 0);
    stats_frame(1, 30, 0, 0);
    for (int i = 1; i < 60; ++i) stats_frame(1, i == 55 ? 40 : 1, 0, 0);
    stats_frame(2, 2, 0, 3);
    stats_summary s = stats_part(1);
    EXPECT_EQ(s.frames, 60);
    EXPECT_DOUBLE_EQ(s.change_worst_ms, 30);
    EXPECT_EQ(s.missed, 2);
    EXPECT_DOUBLE_EQ(stats_part(0).change_worst_ms, 1);
    EXPECT_DOUBLE_EQ(stats_part(2).change_worst_ms, 5);
    EXPECT_DOUBLE_EQ(stats_part(-1).change_worst_ms, 30);
}

// At 100 Hz a frame is late past 15 ms; each late frame is counted where most of its time went. The last
// one rendered quickly but came 30 ms after the frame before: the main loop's own time between frames.
TEST(Stats, LateFramesByWhereTheTimeWent)
{
    struct {
        double render, wait, show, woke_late;
    } frames[] = {
        {1, 8, 0.5, 0},    // on time
        {1, 20, 0.5, 12},  // the wait for the refresh woke 12 ms late
        {1, 5, 18, 0},     // the present held it
        {20, 0, 1, 0},     // rendering took too long
        {3, 2, 14, 4},     // showing held it most
    };
    stats_start(100);
    for (const auto& f : frames) stats_frame(0, f.render, f.wait, f.show, f.woke_late);
    plat_sleep_ms(30);
    stats_frame(0, 1, 1, 1);
    stats_summary s = stats_part(0);
    EXPECT_EQ(s.missed, 5);
    EXPECT_EQ(s.missed_woke_late, 1);
    EXPECT_EQ(s.missed_show, 2);
    EXPECT_EQ(s.missed_own, 2);
}
