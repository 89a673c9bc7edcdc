#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fixtures.h"
#include "image/tga.h"
#include "io/io.h"

namespace {

const uint32_t A = 0x00102030, B = 0x00405060, C = 0x00708090, D = 0x00A0B0C0;

// A loaded picture, released when it goes out of scope.
using picture = std::unique_ptr<pixmap, decltype(&pixmap_release)>;

picture load(const std::string& dir, const std::string& name, const bytes& data)
{
    iodm_current();
    iodm_select("stdio");
    return picture(tga_load(fixture_file(dir, name, data).c_str()), pixmap_release);
}

} // namespace

// The picture (top row first) C D / A B written with each origin corner and depth reads back the same.
TEST(Tga, EveryOriginAndDepth)
{
    std::string dir = fixture_dir();
    const uint32_t top_first[4] = {C, D, A, B};
    for (int bits : {24, 32}) {
        for (int origin = 0; origin < 4; ++origin) {
            picture p = load(dir, "o.tga", tga_bytes(2, 2, top_first, bits, origin, origin == 1 ? "id text" : ""));
            ASSERT_NE(p, nullptr) << tga_message();
            for (int i = 0; i < 4; ++i) EXPECT_EQ(p->pixels[i] & 0xFFFFFF, top_first[i]) << bits << " " << origin << " " << i;
        }
    }
    // Height 1 and width 1 pictures (nothing to flip or mirror).
    const uint32_t row[3] = {A, B, C};
    picture p = load(dir, "r.tga", tga_bytes(3, 1, row, 24, 1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pixels[0], A);
    EXPECT_EQ(p->pixels[2], C);
    p = load(dir, "c.tga", tga_bytes(1, 3, row, 24, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pixels[0], A);
}

TEST(Tga, PixelBytes)
{
    std::string dir = fixture_dir();
    // File bytes blue 0x10, green 0x20, red 0x30 -> red in byte 0; fourth byte 0 at 24 bits.
    bytes file = tga_bytes(1, 1, &A, 24, 2);
    file[18] = 0x10;
    file[19] = 0x20;
    file[20] = 0x30;
    picture p = load(dir, "b.tga", file);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pixels[0], 0x00102030u);
    // 32 bits keep the fourth byte.
    uint32_t with_alpha = 0x7F102030;
    p = load(dir, "a.tga", tga_bytes(1, 1, &with_alpha, 32, 2));
    EXPECT_EQ(p->pixels[0], with_alpha);
    // 16 bits: 0x7FFF gives 31 in each channel byte, not widened.
    bytes sixteen = tga_bytes(1, 1, &A, 16, 2);
    sixteen[18] = 0xFF;
    sixteen[19] = 0x7F;
    p = load(dir, "s.tga", sixteen);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pixels[0] & 0xFFFFFF, 0x1F1F1Fu);
}

TEST(Tga, SixteenBitsFromTheArchiveAreLittleEndian)
{
    std::string dir = fixture_dir();
    bytes sixteen = tga_bytes(1, 1, &A, 16, 2);
    sixteen[18] = 0x1F;  // 0x001F: blue 31 only
    sixteen[19] = 0x00;
    iodm_current();
    iodm_add(&zip_driver);
    ASSERT_EQ(zip_driver.init(fixture_file(dir, "t.zip", zip_archive({{"S.TGA", sixteen, true}}, "pw", "", false)).c_str()), 1);
    zip_driver.control(nullptr, ZIP_SET_PASSWORD, const_cast<char*>("pw"));
    iodm_select("zipdrv");
    picture p(tga_load("s.tga"), pixmap_release);
    iodm_select("stdio");
    ASSERT_NE(p, nullptr) << tga_message();
    EXPECT_EQ(p->pixels[0] & 0xFFFFFF, 0x1F0000u);
}

TEST(Tga, Refusals)
{
    std::string dir = fixture_dir();
    const uint32_t px[4] = {A, B, C, D};
    bytes good = tga_bytes(2, 2, px, 24, 2);
    auto with = [&](size_t at, uint8_t v) {
        bytes b = good;
        b[at] = v;
        return b;
    };
    struct {
        const char* what;
        bytes data;
        int code;
    } cases[] = {
        {"run-length type 10", with(2, 10), 2},
        {"8-bit depth", with(16, 8), 2},
        {"shorter than its pixels", bytes(good.begin(), good.end() - 1), 2},
        {"shorter than its header", bytes(good.begin(), good.begin() + 10), 2},
        {"65535 x 65535", [&] { bytes b = with(12, 0xFF); b[13] = b[14] = b[15] = 0xFF; return b; }(), 2},
        {"identification field past the end", with(0, 200), 2},
        {"zero width", [&] { bytes b = with(12, 0); b[13] = 0; return b; }(), 0},
    };
    for (auto& c : cases) {
        EXPECT_EQ(load(dir, "bad.tga", c.data), nullptr) << c.what;
        EXPECT_EQ(tga_error, c.code) << c.what;
    }
    EXPECT_EQ(tga_load((dir + "/missing.tga").c_str()), nullptr);
    EXPECT_STREQ(tga_message(), "[TGA]: File not found.");
    load(dir, "bad.tga", with(2, 10));
    EXPECT_STREQ(tga_message(), "[TGA]: Unsupported type.");

    // A colour map before the pixels is passed over.
    bytes mapped = good;
    mapped[1] = 1;
    mapped[5] = 2;   // two entries
    mapped[7] = 24;  // of three bytes
    mapped.insert(mapped.begin() + 18, {1, 2, 3, 4, 5, 6});
    picture p = load(dir, "m.tga", mapped);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pixels[3], D);
}

// A picture stored bottom row first needs a row buffer to turn it over: when that cannot be had, the load
// fails with "no memory" and releases the picture it had made (the sanitizer build checks for leaks).
TEST(Tga, FailingLateReleasesThePicture)
{
    std::string dir = fixture_dir();
    std::vector<uint32_t> px(64 * 2, A);
    std::string path = fixture_file(dir, "flip.tga", tga_bytes(64, 2, px.data(), 24, 0));
    iodm_current();
    iodm_select("stdio");
    mem_fail_at(2, 64 * 4);  // the pixels come first, then the 256-byte row buffer
    EXPECT_EQ(tga_load(path.c_str()), nullptr);
    EXPECT_EQ(tga_error, TGA_NO_MEMORY);
    mem_fail_at(0);
}
