#include <gtest/gtest.h>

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
