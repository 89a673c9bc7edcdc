#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/memory.h"
#include "fixtures.h"
#include "common/showtime.h"
#include "common/sync.h"
#include "io/io.h"
#include "math/mesh.h"
#include "math/vecmath.h"
#include "parts/part.h"
#include "shell/show.h"

namespace {

// Each part of the show's table, loaded from the show's archive as the program mounts it.
class PartLifecycle : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        mount_show_archive();
        beat_ms = 384;
    }
    void SetUp() override
    {
        spare_frame = pixmap_create(SCREEN_W, SCREEN_H, PIXMAP_CLEAR);
        frame = pixmap_create(SCREEN_W, SCREEN_H, PIXMAP_CLEAR);
        ASSERT_TRUE(spare_frame && frame && build_sin_table());
    }
    void TearDown() override
    {
        pixmap_release(frame);
        pixmap_release(spare_frame);
        spare_frame = nullptr;
        release_sin_table();
    }
    pixmap* frame = nullptr;
};

// Forty frames a quarter of a second apart from a fresh init, as one string of pixel sums.
std::string play(const show_part& p, pixmap* frame)
{
    demo_srand(1);
    sync_clear();
    EXPECT_EQ(p.init(), 1) << p.name;
    mem_set32(frame->pixels, 0, SCREEN_W * SCREEN_H);
    std::string sums;
    for (int k = 0; k < 40; ++k) {
        clock_ms = 700000 + 250 * k;
        if (k == 10) sync_callback(MARK_ACCENT, 0, 0);
        p.render(frame);
        uint64_t sum = 0;
        for (int i = 0; i < SCREEN_W * SCREEN_H; ++i) sum = sum * 31 + frame->pixels[i];
        sums += std::to_string(sum) + " ";
    }
    return sums;
}

} // namespace

// When any allocation of its init fails, a part hands back everything it had loaded; after a successful
// init its release hands back the rest.
TEST_P(PartLifecycle, FailedInitAndReleaseHandBackEverything)
{
    const show_part& p = show_parts[GetParam()];
    // A mesh's normals end the program when their scratch buffer cannot be had: the morph part's failures
    // are tried on the allocations larger than that buffer.
    size_t min_size = 0;
    if (p.init == morph_init) {
        mesh* m = mesh_load("OBJ_1.V3O", ".\\");
        ASSERT_NE(m, nullptr);
        min_size = 16 * static_cast<size_t>(m->vertex_count) + 1;
        mesh_release(m);
    }
    const size_t before = mem_blocks();
    int failed = 0, n = 1, kept_at = 0;
    size_t kept = 0;
    testing::internal::CaptureStdout();  // each failure prints its reason
    for (; n < 20000; ++n) {
        demo_srand(1);
        mem_fail_at(n, min_size);
        const int ok = p.init();
        mem_fail_at(0);
        if (ok) break;
        ++failed;
        if (mem_blocks() != before) {
            kept = mem_blocks() - before, kept_at = n;
            break;
        }
    }
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(kept, 0u) << p.name << " keeps blocks when allocation " << kept_at << " fails";
    ASSERT_LT(n, 20000) << p.name << " never loads";
    EXPECT_GT(failed, 0) << p.name;
    p.release();
    EXPECT_EQ(mem_blocks(), before) << p.name << " after " << n << " allocations";
}

// Released and loaded again, a part plays exactly as it did the first time.
TEST_P(PartLifecycle, SecondInitPlaysAsTheFirst)
{
    const show_part& p = show_parts[GetParam()];
    // The dist part draws a light the particle part loads.
    const bool needs_particles = p.init == dist_init;
    if (needs_particles) {
        ASSERT_EQ(particle_init(), 1);
    }
    const std::string first = play(p, frame);
    p.release();
    EXPECT_EQ(play(p, frame), first) << p.name;
    p.release();
    if (needs_particles) particle_release();
}

// Two tables fail without a message of their own: the morph table (the morph part's first allocation) and
// the credits' tunnel table (its last); the credits' work buffers just before it report themselves.
class QuietTables : public PartLifecycle {};
TEST_F(QuietTables, MorphTableAndTunnelTable)
{
    auto output_when_failing = [](int (*init)(), void (*release)(), int n) {
        testing::internal::CaptureStdout();
        mem_fail_at(n);
        const int ok = init();
        mem_fail_at(0);
        release();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, 0) << n;
        return out;
    };
    EXPECT_EQ(output_when_failing(morph_init, morph_release, 1), "");
    int n = 1;  // the credits' allocations: the first n that lets init succeed
    for (;; ++n) {
        mem_fail_at(n);
        const int ok = credits_init();
        mem_fail_at(0);
        credits_release();
        if (ok) break;
        ASSERT_LT(n, 20000);
    }
    EXPECT_EQ(output_when_failing(credits_init, credits_release, n - 1), "");
    EXPECT_EQ(output_when_failing(credits_init, credits_release, n - 2), "[credits]: error while making buffers..\n");
}

INSTANTIATE_TEST_SUITE_P(Show, PartLifecycle, ::testing::Range(0, PART_COUNT),
                         [](const auto& info) { return std::string(show_parts[info.param].name); });
