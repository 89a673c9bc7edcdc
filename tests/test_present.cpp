#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/present.h"

// The pacer sleeps until the refresh after the last present and adds the sleep to the totals, the part
// past the refresh as woken late; a renderer with vertical sync, or pacing turned off, never sleeps.
TEST(Present, PacerCountsItsSleeps)
{
    present_pacer pacer;
    plat_pacing_totals before = plat_present_pacing_totals();
    pacer.start(100, false);
    pacer.wait();  // nothing to wait for before the first present
    pacer.presented();
    pacer.wait();
    plat_pacing_totals after = plat_present_pacing_totals();
    EXPECT_GT(after.slept_ms, before.slept_ms);
    EXPECT_LE(after.slept_ms - before.slept_ms, 10 + (after.woke_late_ms - before.woke_late_ms) + 0.001);
    EXPECT_GE(after.woke_late_ms, before.woke_late_ms);
    EXPECT_LE(after.woke_late_ms - before.woke_late_ms, after.slept_ms - before.slept_ms);

    for (bool vsync : {true, false}) {
        plat_present_pacing(vsync ? 1 : 0);
        pacer.start(100, vsync);
        pacer.presented();
        pacer.wait();
        plat_present_pacing(1);
        EXPECT_EQ(plat_present_pacing_totals().slept_ms, after.slept_ms) << "vsync " << vsync;
    }
}
