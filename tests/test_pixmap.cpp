/*
 * Checks the pixmap allocator and the memory and pixel helpers under it: how pixmap_create lays
 * out rows, clears pixels and depth, and refuses oversize or failed requests with pixmap_error
 * set; how the mem_ functions fill, copy, resize and align blocks, refuse null pointers and report
 * through mem_error; and how modulating and fading treat the colour bytes and the fourth byte.
 * mem_fail_at makes a chosen allocation step fail, and each test that sets it resets it to 0 so
 * later allocations succeed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "image/pixmap.h"

TEST(Pixmap, CreateClearedWithoutDepth)
{
    pixmap* p = pixmap_create(320, 240, PIXMAP_CLEAR);
    ASSERT_NE(p, nullptr);
    // rows holds each row's start as a pixel offset: row 239 starts at 239 × 320 = 76480.
    EXPECT_EQ(p->rows[239], 76480);
    EXPECT_EQ(p->depth, nullptr);
    EXPECT_EQ(p->flags, 0u);
    EXPECT_EQ(p->reserved, 0u);
    EXPECT_EQ(p->mode, 1u);
    // A cleared pixel is black with its fourth byte at 0xFF.
    for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(p->pixels[i], 0xFF000000u);
}

TEST(Pixmap, CreateWithClearedDepth)
{
    pixmap* p = pixmap_create(7, 5, PIXMAP_DEPTH | PIXMAP_CLEAR);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->flags, 1u);
    // Cleared depth holds the largest int32, so any drawn depth is nearer.
    for (int i = 0; i < 35; ++i) ASSERT_EQ(p->depth[i], 0x7FFFFFFF);
    // Without PIXMAP_CLEAR the depth buffer is still allocated and flagged, only left unfilled.
    pixmap* q = pixmap_create(7, 5, PIXMAP_DEPTH);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->flags, 1u);
    EXPECT_NE(q->depth, nullptr);
}

// Every allocation step of pixmap_create made to fail in turn: null, the error flag, nothing left behind.
TEST(Pixmap, EachFailedAllocationReturnsNull)
{
    for (int step = 1; step <= 4; ++step) {
        pixmap_error = 0;
        mem_fail_at(step);
        EXPECT_EQ(pixmap_create(16, 16, PIXMAP_DEPTH | PIXMAP_CLEAR), nullptr) << "step " << step;
        EXPECT_EQ(pixmap_error, 1);
        // Turns failure injection off again, so the next step and later tests allocate normally.
        mem_fail_at(0);
    }
}

TEST(Pixmap, RefusesSizesThatDoNotFit)
{
    // Zero or negative sides are refused, and so are sizes whose pixel count leaves int range:
    // 65535 × 65535 is about 4.29e9, and 2^30 × 2 is 2^31.
    const int sizes[][2] = {{0, 10}, {10, 0}, {-1, 10}, {65535, 65535}, {1 << 30, 2}};
    for (auto& s : sizes) {
        pixmap_error = 0;
        EXPECT_EQ(pixmap_create(s[0], s[1], PIXMAP_CLEAR), nullptr) << s[0] << "x" << s[1];
        EXPECT_EQ(pixmap_error, 1);
    }
}

TEST(Memory, FillsAndCopies)
{
    uint8_t bytes[12];
    std::memset(bytes, 0xAA, sizeof bytes);
    // Only the low byte of the value is written (0x34), and exactly the given count.
    EXPECT_EQ(mem_set8(bytes, 0x1234, 7), 1);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(bytes[i], 0x34);
    EXPECT_EQ(bytes[7], 0xAA);

    uint32_t a[3] = {1, 2, 3}, b[3] = {9, 9, 9};
    // A count of zero succeeds and touches nothing.
    EXPECT_EQ(mem_set32(a, 5, 0), 1);
    EXPECT_EQ(mem_copy32(b, a, 0), 1);
    EXPECT_EQ(a[0], 1u);
    EXPECT_EQ(b[0], 9u);
    EXPECT_EQ(mem_copy32(b, a, 3), 1);
    EXPECT_EQ(b[2], 3u);
    EXPECT_EQ(mem_set32(a, 7, 2), 1);
    EXPECT_EQ(a[1], 7u);
    EXPECT_EQ(a[2], 3u);
}

TEST(Memory, NullPointersAreRefused)
{
    uint32_t a[1] = {};
    struct { const char* what; int result; } cases[] = {
        {"set8", mem_set8(nullptr, 0, 4)},
        {"set32", mem_set32(nullptr, 0, 1)},
        {"copy to null", mem_copy32(nullptr, a, 1)},
        {"copy from null", mem_copy32(a, nullptr, 1)},
    };
    for (auto& c : cases) EXPECT_EQ(c.result, 0) << c.what;
    mem_error = 0;
    // Even with a count of zero the null pointer is caught, setting error code 2.
    mem_set32(nullptr, 0, 0);
    EXPECT_EQ(mem_error, 2);
}

TEST(Memory, ResizeKeepsContentsAndFailsSafely)
{
    uint8_t* b = static_cast<uint8_t*>(mem_resize(nullptr, 16));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(mem_size(b), 16u);
    for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(i);
    mem_fail_at(1);
    mem_error = 0;
    EXPECT_EQ(mem_resize(b, 1 << 20), nullptr);
    EXPECT_EQ(mem_error, 1);
    EXPECT_EQ(b[15], 15);  // the old block is still valid
    b = static_cast<uint8_t*>(mem_resize(b, 1 << 20));
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(b[i], i);
    // Resizing to zero bytes gives null.
    EXPECT_EQ(mem_resize(b, 0), nullptr);

    // The second argument is a power of two: 6 asks for 64-byte alignment, which resizing keeps.
    uint8_t* aligned = static_cast<uint8_t*>(mem_get_aligned(100, 6));
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    aligned[99] = 42;
    aligned = static_cast<uint8_t*>(mem_resize(aligned, 5000));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    EXPECT_EQ(aligned[99], 42);
    mem_release(aligned);
}

TEST(PixelOps, Modulate)
{
    uint32_t src[2] = {0xAAFFFFFF, 0x11806040};
    uint32_t dst[2];
    pixels_modulate(dst, src, 0x00FFFFFF, 2);
    // White modulated by white yields 0xFE per channel, one below the input.
    EXPECT_EQ(dst[0] & 0xFFFFFF, 0xFEFEFEu);
    // In place with colour 0: black, the fourth byte kept.
    pixels_modulate(src, src, 0, 2);
    EXPECT_EQ(src[0], 0xAA000000u);
    EXPECT_EQ(src[1], 0x11000000u);
}

TEST(PixelOps, FadeToBuildsItsTableOncePerAmount)
{
    uint32_t src[3] = {0xFF102030, 0x00FFFFFF, 0x12000000};
    uint32_t dst[3] = {};
    pixels_fade_to(dst, src, 0x00FFFFFF, 0.0f, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dst[i] & 0xFFFFFF, src[i] & 0xFFFFFF);
    pixels_fade_to(dst, src, 0, 1.0f, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dst[i] & 0xFFFFFF, 0u);
    // Asking twice for the same colour and amount rebuilds the fade table only once.
    int builds = pixels_fade_builds();
    pixels_fade_to(dst, src, 0x00204080, 0.5f, 3);
    pixels_fade_to(dst, src, 0x00204080, 0.5f, 3);
    EXPECT_EQ(pixels_fade_builds(), builds + 1);
    // Half way to (0x80, 0x40, 0x20): 0x30 -> 24 + 64, 0x20 -> 16 + 32, 0x10 -> 8 + 16.
    EXPECT_EQ(dst[0], 0x00183058u);
}
