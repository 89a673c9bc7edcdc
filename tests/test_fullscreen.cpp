// The full-screen drivers on the full-screen service (SDL's dummy video driver), and the pixel converters.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/convert.h"
#include "display/drivers.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "shell/show.h"

namespace {

// ---- classification and conversion --------------------------------------------------------------

struct format_case {
    const char* name;
    surface_pixel_format format;
    int code;  // 0: unsupported
};
void PrintTo(const format_case& c, std::ostream* os) { *os << c.name; }

constexpr uint32_t DC = SURFACE_DIRECT_COLOUR;
const format_case format_cases[] = {
    {"565 red low", {DC, 16, 0x001F, 0x07E0, 0xF800}, SURFACE_16_RED_LOW},
    {"565 red high", {DC, 16, 0xF800, 0x07E0, 0x001F}, SURFACE_16_RED_HIGH},
    {"555", {DC, 16, 0x7C00, 0x03E0, 0x001F}, SURFACE_16_TABLES},
    {"32 red low", {DC, 32, 0x000000FF, 0x0000FF00, 0x00FF0000}, SURFACE_32_RED_LOW},
    {"32 red high", {DC, 32, 0x00FF0000, 0x0000FF00, 0x000000FF}, SURFACE_32_RED_HIGH},
    {"32 permuted", {DC, 32, 0xFF000000, 0x00FF0000, 0x0000FF00}, SURFACE_32_TABLES},
    {"24 bits", {DC, 24, 0x00FF0000, 0x0000FF00, 0x000000FF}, 0},
    {"8-bit palette", {0x20, 8, 0, 0, 0}, 0},
    {"16 bits without direct colour", {0, 16, 0xF800, 0x07E0, 0x001F}, 0},
    {"empty green mask", {DC, 16, 0xF800, 0, 0x001F}, 0},
};

class ConvertClassify : public ::testing::TestWithParam<format_case> {};

TEST_P(ConvertClassify, CodeOrRejected)
{
    const format_case& c = GetParam();
    surface_converter conv;
    EXPECT_EQ(classify_surface_format(c.format, &conv), c.code ? 1 : 0);
    EXPECT_EQ(conv.code, c.code);
}
INSTANTIATE_TEST_SUITE_P(Convert, ConvertClassify, ::testing::ValuesIn(format_cases));

TEST(Convert, TablesScaleSixteenBitChannelsAndPlaceThirtyTwoBitOnes)
{
    surface_converter c;
    ASSERT_TRUE(classify_surface_format({DC, 16, 0x7C00, 0x03E0, 0x001F}, &c));
    EXPECT_EQ(c.r16[255], 0x7C00);
    EXPECT_EQ(c.g16[255], 0x03E0);
    EXPECT_EQ(c.b16[255], 0x001F);
    EXPECT_EQ(c.r16[8], 0);        // 8 * 31 / 255 truncates to 0
    EXPECT_EQ(c.r16[9], 1 << 10);  // 9 * 31 / 255 = 1
    ASSERT_TRUE(classify_surface_format({DC, 32, 0xFF000000, 0x00FF0000, 0x0000FF00}, &c));
    EXPECT_EQ(c.r32[0x12], 0x12000000u);
    EXPECT_EQ(c.b32[0xFF], 0x0000FF00u);
}

struct pixel_case {
    const char* name;
    surface_pixel_format format;
    uint32_t in, out;
};
void PrintTo(const pixel_case& c, std::ostream* os) { *os << c.name; }

const pixel_case pixel_cases[] = {
    {"565 red high, white", {DC, 16, 0xF800, 0x07E0, 0x001F}, 0x00FFFFFF, 0xFFFF},
    {"565 red high, red", {DC, 16, 0xF800, 0x07E0, 0x001F}, 0x000000FF, 0xF800},
    {"565 red high, mixed", {DC, 16, 0xF800, 0x07E0, 0x001F}, 0x00102030, 0x3102},
    {"565 red low, red", {DC, 16, 0x001F, 0x07E0, 0xF800}, 0x000000FF, 0x001F},
    {"565 red low, blue", {DC, 16, 0x001F, 0x07E0, 0xF800}, 0x00FF0000, 0xF800},
    {"565 red low, green", {DC, 16, 0x001F, 0x07E0, 0xF800}, 0x0000FF00, 0x07E0},
    {"565 red low, mid grey", {DC, 16, 0x001F, 0x07E0, 0xF800}, 0x00808080, 0x8410},
    {"565 red high, green", {DC, 16, 0xF800, 0x07E0, 0x001F}, 0x0000FF00, 0x07E0},
    {"565 red high, mid grey", {DC, 16, 0xF800, 0x07E0, 0x001F}, 0x00808080, 0x8410},
    {"555, green", {DC, 16, 0x7C00, 0x03E0, 0x001F}, 0x0000FF00, 0x03E0},
    {"555, mid grey", {DC, 16, 0x7C00, 0x03E0, 0x001F}, 0x00808080, 0x3DEF},  // 128 x 31 / 255 = 15
    {"555, white", {DC, 16, 0x7C00, 0x03E0, 0x001F}, 0x00FFFFFF, 0x7FFF},
    {"555, red", {DC, 16, 0x7C00, 0x03E0, 0x001F}, 0x000000FF, 0x7C00},
    {"32 red low keeps all bytes", {DC, 32, 0xFF, 0xFF00, 0xFF0000}, 0xAB332211, 0xAB332211},
    {"32 red high", {DC, 32, 0xFF0000, 0xFF00, 0xFF}, 0x00332211, 0x00112233},
    {"32 red high keeps byte 3", {DC, 32, 0xFF0000, 0xFF00, 0xFF}, 0xAB332211, 0xAB112233},
    {"32 permuted", {DC, 32, 0xFF000000, 0x00FF0000, 0x0000FF00}, 0xAB332211, 0x11223300},
};

class ConvertPixel : public ::testing::TestWithParam<pixel_case> {};

// Each converter on one pixel, written through a row loop whose pitch leaves a gap after every row:
// the gap and the source's extra columns stay untouched.
TEST_P(ConvertPixel, RowsOfOnePixelAndPitch)
{
    const pixel_case& c = GetParam();
    surface_converter conv;
    ASSERT_TRUE(classify_surface_format(c.format, &conv));
    const int bpp = surface_bytes_per_pixel(conv.code);
    // Source: 3 rows of 5 pixels; converted: 2 pixels of 2 rows, starting at column 1.
    std::vector<uint32_t> src(15, 0);
    for (int y = 0; y < 3; ++y) src[y * 5 + 1] = src[y * 5 + 2] = c.in;
    const int pitch = 2 * bpp + 8;  // rows stay aligned to the pixel size, as a surface's do
    std::vector<uint8_t> dst(3 * pitch, 0xEE);
    surface_convert_rows(conv, src.data() + 1, 5, dst.data(), pitch, 2, 2);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) {
            uint32_t v = 0;
            for (int k = 0; k < bpp; ++k) v |= static_cast<uint32_t>(dst[y * pitch + x * bpp + k]) << (8 * k);
            uint32_t want = y < 2 ? c.out : (bpp == 2 ? 0xEEEEu : 0xEEEEEEEEu);
            EXPECT_EQ(v, want) << "row " << y << " pixel " << x;
        }
        for (int k = 2 * bpp; k < pitch; ++k) EXPECT_EQ(dst[y * pitch + k], 0xEE) << "row " << y << " byte " << k;
    }
}
INSTANTIATE_TEST_SUITE_P(Convert, ConvertPixel, ::testing::ValuesIn(pixel_cases));

// ---- the drivers --------------------------------------------------------------------------------

struct driver_case {
    const display_driver* driver;
    const char* prefix;
    const char* no_entry_point;  // the texts of errors 2 and 3, after the prefix
    const char* no_object;
};
void PrintTo(const driver_case& c, std::ostream* os) { *os << c.driver->name; }
const driver_case both_drivers[] = {
    {&dx7_driver, "[DX7] ", "No 'DirectDrawCreateEx' function in ddraw.dll", "Could not create a DirectX 7 object"},
    {&dx3_driver, "[DX3] ", "No 'DirectDrawCreate' function in ddraw.dll", "Could not create a DirectDraw object"},
};

// A closed driver in the mode a test chooses, with every service working again afterwards.
class DirectDraw : public ::testing::TestWithParam<driver_case> {
protected:
    const display_driver& d = *GetParam().driver;
    std::string text(const char* rest) const { return std::string(GetParam().prefix) + rest; }
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        d.control(DISPLAY_FULLSCREEN, nullptr);
    }
    void TearDown() override
    {
        plat_fail(0);
        plat_fs_offer_depth(0);
        d.close();
        d.control(DISPLAY_WINDOWED, nullptr);
        d.error_text();
        EXPECT_EQ(plat_fs_holds(), 0u);
    }
    // The surface's pixel at (x, y), read back through a lock.
    static uint32_t surface_pixel(int x, int y, int bytes)
    {
        void* base = nullptr;
        int pitch = 0;
        if (!plat_fs_lock(&base, &pitch)) return 0xDEADBEEF;
        const uint8_t* p = static_cast<const uint8_t*>(base) + y * pitch + x * bytes;
        uint32_t v = 0;
        for (int k = 0; k < bytes; ++k) v |= static_cast<uint32_t>(p[k]) << (8 * k);
        plat_fs_unlock();
        return v;
    }
    static pixmap* frame_of(uint32_t fill)
    {
        pixmap* p = pixmap_create(320, 240, PIXMAP_CLEAR);
        std::fill(p->pixels, p->pixels + 320 * 240, fill);
        return p;
    }
};

TEST_P(DirectDraw, ModeChangesAreRefusedWhileOpen)
{
    ASSERT_EQ(d.open(320, 240, "t", DEPTH_32), 1) << d.error_text();
    EXPECT_EQ(d.control(DISPLAY_FULLSCREEN, nullptr), 0);
    EXPECT_EQ(d.error_text(), text("Cannot set full screen mode while window is open"));
    EXPECT_EQ(d.error_text(), text("No error, so far..."));
    EXPECT_EQ(d.control(DISPLAY_WINDOWED, nullptr), 0);
    EXPECT_EQ(d.error_text(), text("Cannot set window mode while window is open"));
    EXPECT_EQ(d.error_text(), text("No error, so far..."));
    EXPECT_EQ(d.close(), 1);
    EXPECT_EQ(d.close(), 0);
    EXPECT_EQ(d.control(DISPLAY_WINDOWED, nullptr), 1);
}

struct open_failure {
    const char* name;
    unsigned fail;     // service step made to fail
    int offer;         // the only depth offered (0: all)
    unsigned depth;    // depth flags of open
    const char* text;  // after the prefix
};
const open_failure open_failures[] = {
    {"no video device", PLAT_FAIL_FS_START, 0, DEPTH_32, "ddraw.dll missing"},
    {"no interface", PLAT_FAIL_FS_INTERFACE, 0, DEPTH_32, nullptr},
    {"no object", PLAT_FAIL_FS_OBJECT, 0, DEPTH_32, nullptr},
    {"no window", PLAT_FAIL_FS_WINDOW, 0, DEPTH_32, "Could not open window"},
    {"not exclusive", PLAT_FAIL_FS_EXCLUSIVE, 0, DEPTH_32, "Could not set cooperative level"},
    {"mode not offered", 0, 16, DEPTH_32, "Requested display mode not available"},
    {"mode not set", PLAT_FAIL_FS_MODE, 0, DEPTH_16, "Could not set display mode"},
    {"no primary surface", PLAT_FAIL_FS_PRIMARY, 0, DEPTH_32, "Could not create a primary surface"},
    {"no pixel format", PLAT_FAIL_FS_FORMAT, 0, DEPTH_32, "Could not retreive pixel format of the primary surface"},
    {"24 bits", 0, 0, DEPTH_24, "Unsupported pixel format"},
};

// Every failing step of open leaves its text and nothing made behind; the next open works.
TEST_P(DirectDraw, EachFailedOpenStepUndoesWhatItMade)
{
    for (const open_failure& f : open_failures) {
        SCOPED_TRACE(f.name);
        plat_fail(f.fail);
        plat_fs_offer_depth(f.offer);
        EXPECT_EQ(d.open(320, 240, "t", f.depth), 0);
        const char* want = f.text                          ? f.text
                           : f.fail == PLAT_FAIL_FS_INTERFACE ? GetParam().no_entry_point
                                                              : GetParam().no_object;
        EXPECT_EQ(d.error_text(), text(want));
        EXPECT_EQ(plat_fs_holds(), 0u);
    }
    plat_fail(0);
    plat_fs_offer_depth(0);
    EXPECT_EQ(d.open(320, 240, "t", DEPTH_16), 1);
    EXPECT_EQ(plat_fs_holds(), unsigned(PLAT_FS_HOLDS_SERVICE | PLAT_FS_HOLDS_OBJECT | PLAT_FS_HOLDS_WINDOW |
                                        PLAT_FS_HOLDS_EXCLUSIVE | PLAT_FS_HOLDS_MODE | PLAT_FS_HOLDS_PRIMARY));
    EXPECT_EQ(d.open(320, 240, "t", DEPTH_32), 1);  // opening an open driver closes it first
}

struct depth_case {
    unsigned depth;
    int bytes;
    uint32_t red, white;  // the surface values of pure red and of white
};
TEST_P(DirectDraw, FullScreenSurfaceInEachDepth)
{
    for (depth_case c : {depth_case{DEPTH_32, 4, 0x00FF0000, 0x00FFFFFF}, depth_case{DEPTH_16, 2, 0xF800, 0xFFFF}}) {
        SCOPED_TRACE(c.bytes);
        ASSERT_EQ(d.open(320, 240, "t", c.depth), 1) << d.error_text();
        // 320x240 on the dummy 1024x768 screen: three times larger, centred, with bars left and right.
        int ww = 0, wh = 0, x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(plat_fs_geometry(&ww, &wh, &x, &y, &w, &h));
        EXPECT_EQ(ww, 1024);
        EXPECT_EQ(wh, 768);
        EXPECT_EQ(x, 32);
        EXPECT_EQ(y, 24);
        EXPECT_EQ(w, 960);
        EXPECT_EQ(h, 720);

        pixmap* red = frame_of(0x000000FF);
        red->pixels[0] = 0x00FFFFFF;
        EXPECT_EQ(d.blit(0, 0, red, 0, 0, 320, 240), 1);
        EXPECT_EQ(surface_pixel(0, 0, c.bytes), c.white);
        EXPECT_EQ(surface_pixel(319, 239, c.bytes), c.red);
        // A clipped blit lands at its destination: source column 0 at x 10.
        pixmap* white = frame_of(0x00FFFFFF);
        d.blit(0, 0, white, -10, 5, 320, 240);
        EXPECT_EQ(surface_pixel(9, 0, c.bytes), c.red);
        EXPECT_EQ(surface_pixel(10, 0, c.bytes), c.white);
        // A lock that fails skips the frame and nothing else.
        plat_fail(PLAT_FAIL_FS_LOCK);
        EXPECT_EQ(d.blit(0, 0, red, 0, 0, 320, 240), 0);
        plat_fail(0);
        EXPECT_EQ(surface_pixel(10, 0, c.bytes), c.white);
        EXPECT_EQ(d.control(DISPLAY_WAIT, nullptr), 1);
        pixmap_release(red);
        pixmap_release(white);
        d.close();
    }
}

TEST_P(DirectDraw, ModesListedWithoutOpening)
{
    // The modes seen: bits for 320x240 modes, minus bits for any other size; the user value is how many to
    // take before answering stop.
    static std::vector<int> bits;
    bits.clear();
    auto to_list = [](mode_info* m, int stop_after) {
        bits.push_back(m->width == 320 && m->height == 240 ? m->bits : -m->bits);
        return static_cast<int>(bits.size()) >= stop_after ? 1 : 0;
    };
    EXPECT_EQ(d.enum_modes(to_list, 99), 1);
    EXPECT_EQ(bits, (std::vector<int>{16, 24, 32}));
    EXPECT_EQ(plat_fs_holds(), 0u);
    bits.clear();
    EXPECT_EQ(d.enum_modes(to_list, 1), 1);  // a non-zero answer stops the list
    EXPECT_EQ(bits, std::vector<int>{16});

    plat_fail(PLAT_FAIL_FS_START);
    EXPECT_EQ(d.enum_modes(to_list, 99), 0);
    EXPECT_EQ(d.error_text(), text("ddraw.dll missing"));
    plat_fail(0);

    // Windowed, there is one mode of unknown size and depth.
    d.control(DISPLAY_WINDOWED, nullptr);
    bits.clear();
    EXPECT_EQ(d.enum_modes(to_list, 99), 1);
    EXPECT_EQ(bits, std::vector<int>{1});  // (-1, -1, -1)
}

// Windowed, the surface fills the client area of a 320x240 window in the desktop's format: 32 bits, or a
// 5-6-5 desktop when only 16 bits are offered.
TEST_P(DirectDraw, WindowedInTheDesktopsFormat)
{
    d.control(DISPLAY_WINDOWED, nullptr);
    for (int desktop : {0, 16}) {
        plat_fs_offer_depth(desktop);
        ASSERT_EQ(d.open(320, 240, "t", DEPTH_8), 1) << d.error_text();
        int ww = 0, wh = 0, x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(plat_fs_geometry(&ww, &wh, &x, &y, &w, &h));
        EXPECT_EQ(ww, 320);
        EXPECT_EQ(wh, 240);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(x, 0);
        plat_fs_format f{};
        ASSERT_TRUE(plat_fs_surface_format(&f));
        EXPECT_EQ(f.bits, desktop ? 16u : 32u);
        EXPECT_EQ(plat_fs_holds() & (PLAT_FS_HOLDS_EXCLUSIVE | PLAT_FS_HOLDS_MODE), 0u);
        pixmap* p = frame_of(0x00332211);
        d.blit(0, 0, p, 0, 0, 320, 240);
        EXPECT_EQ(surface_pixel(5, 5, desktop ? 2 : 4), desktop ? 0x1106u : 0x00112233u);
        pixmap_release(p);
        d.close();
    }
}

// Full-screen keys: letters upper case while Shift is down, Ctrl and Alt unknown, the middle button bit 2,
// the pointer starting at the centre in both pairs.
TEST_P(DirectDraw, KeysAndPointer)
{
    EXPECT_EQ(d.key_down(KEY_ESCAPE), 0);
    EXPECT_EQ(d.control(DISPLAY_INPUT_CAPS, nullptr), 0);
    ASSERT_EQ(d.open(320, 240, "t", DEPTH_32), 1);
    // Keyboard always; the mouse bit as the system reports one.
    EXPECT_EQ(d.control(DISPLAY_INPUT_CAPS, nullptr), plat_fs_mouse_present() ? 0x42 : 0x02);
    plat_fail(PLAT_FAIL_FS_MOUSE);
    EXPECT_EQ(d.control(DISPLAY_INPUT_CAPS, nullptr), 0x02);
    plat_fail(0);
    int handle = 0;
    EXPECT_EQ(d.control(DISPLAY_HANDLE, &handle), 1);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(d.mouse_x(), 160);
    EXPECT_EQ(d.mouse_y(), 120);
    EXPECT_EQ(d.mouse_x2(), 160);
    EXPECT_EQ(d.mouse_y2(), 120);

    auto push = [](Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    };
    push(SDL_KEYDOWN, SDLK_a);
    push(SDL_KEYDOWN, SDLK_LCTRL);
    push(SDL_KEYDOWN, SDLK_ESCAPE);
    EXPECT_EQ(d.key_down('a'), 1);
    EXPECT_EQ(d.key_down('A'), 0);
    EXPECT_EQ(d.key_down(KEY_CTRL), 0);
    EXPECT_EQ(d.key_down(KEY_ESCAPE), 1);
    push(SDL_KEYUP, SDLK_a);
    push(SDL_KEYDOWN, SDLK_LSHIFT);
    push(SDL_KEYDOWN, SDLK_b);
    EXPECT_EQ(d.key_down('B'), 1);
    EXPECT_EQ(d.key_down('b'), 0);
    EXPECT_EQ(d.key_down(KEY_SHIFT2), 1);
    // Shift let go before the letter: the letter is released all the same.
    push(SDL_KEYUP, SDLK_LSHIFT);
    push(SDL_KEYUP, SDLK_b);
    EXPECT_EQ(d.key_down('B'), 0);
    EXPECT_EQ(d.key_down(512), 0);
    EXPECT_EQ(d.read_char(), 0);

    // The picture is 960x720 at (32, 24): window pixel (32 + 3 * 100, 24 + 3 * 50) is surface pixel (100, 50).
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 32 + 3 * 100 + 1;
    e.motion.y = 24 + 3 * 50;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_MIDDLE;
    SDL_PushEvent(&e);
    EXPECT_EQ(d.mouse_x(), 100);
    EXPECT_EQ(d.mouse_y2(), 50);
    EXPECT_EQ(d.mouse_buttons(), 4);
    d.close();
    EXPECT_EQ(d.mouse_x(), 0);
}

// The full-screen window's own events: a resize refits the picture (its aspect kept), the quit request
// counts as Escape.
TEST_P(DirectDraw, ResizeRefitsAndQuitIsEscape)
{
    d.control(DISPLAY_WINDOWED, nullptr);
    ASSERT_EQ(d.open(320, 240, "t", DEPTH_32), 1) << d.error_text();
    SDL_SetWindowSize(SDL_GetWindowFromID(static_cast<Uint32>(plat_fs_window_handle())), 800, 480);
    EXPECT_EQ(d.key_down(KEY_ESCAPE), 0);  // the pump takes the resize
    std::array<int, 6> g{};  // window width and height, then the picture's x, y, width and height
    ASSERT_TRUE(plat_fs_geometry(&g[0], &g[1], &g[2], &g[3], &g[4], &g[5]));
    EXPECT_EQ(g, (std::array<int, 6>{800, 480, 80, 0, 640, 480}));
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_EQ(d.key_down(KEY_ESCAPE), 1);
}

INSTANTIATE_TEST_SUITE_P(FullScreen, DirectDraw, ::testing::ValuesIn(both_drivers),
                         [](const auto& info) { return std::string(info.param.driver->name); });

// One screen under two generations: while dx7 holds it, dx3 cannot open (as another program's exclusive
// use) and lists the modes through it without releasing anything; dx7 keeps showing frames; once dx7 has
// closed, dx3 opens. Neither has typed characters to flush.
TEST(FullScreen, TheDriversShareNoState)
{
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    const unsigned everything = PLAT_FS_HOLDS_SERVICE | PLAT_FS_HOLDS_OBJECT | PLAT_FS_HOLDS_WINDOW |
                                PLAT_FS_HOLDS_EXCLUSIVE | PLAT_FS_HOLDS_MODE | PLAT_FS_HOLDS_PRIMARY;
    for (const display_driver* d : {&dx7_driver, &dx3_driver}) d->control(DISPLAY_FULLSCREEN, nullptr);
    ASSERT_EQ(dx7_driver.open(320, 240, "t", DEPTH_32), 1) << dx7_driver.error_text();
    EXPECT_EQ(dx3_driver.open(320, 240, "t", DEPTH_32), 0);
    EXPECT_EQ(std::string(dx3_driver.error_text()), "[DX3] Could not set cooperative level");
    EXPECT_EQ(plat_fs_holds(), everything);
    static int modes = 0;
    modes = 0;
    EXPECT_EQ(dx3_driver.enum_modes([](mode_info*, int) { return ++modes, 0; }, 0), 1);
    EXPECT_EQ(modes, 3);
    EXPECT_EQ(dx3_driver.close(), 0);
    EXPECT_EQ(plat_fs_holds(), everything);
    pixmap* frame = pixmap_create(320, 240, PIXMAP_CLEAR);
    EXPECT_EQ(dx7_driver.blit(0, 0, frame, 0, 0, 320, 240), 1);
    EXPECT_EQ(dx7_driver.close(), 1);
    EXPECT_EQ(plat_fs_holds(), 0u);
    ASSERT_EQ(dx3_driver.open(320, 240, "t", DEPTH_16), 1) << dx3_driver.error_text();
    EXPECT_EQ(dx3_driver.blit(0, 0, frame, 0, 0, 320, 240), 1);
    EXPECT_EQ(dx3_driver.close(), 1);
    EXPECT_EQ(plat_fs_holds(), 0u);
    pixmap_release(frame);
    for (const display_driver* d : {&dx7_driver, &dx3_driver}) {
        d->control(DISPLAY_WINDOWED, nullptr);
        ASSERT_NE(d->flush_chars, nullptr);
        d->flush_chars();
    }
}

// The full-screen window is first shown with its surface, already in the display mode: a renderer that has
// to make the window anew does it while nobody sees it, and one window appears once.
TEST(FullScreen, WindowFirstShownWithItsSurface)
{
    ASSERT_EQ(plat_fs_start(), 1);
    ASSERT_EQ(plat_fs_interface(7), 1);
    ASSERT_EQ(plat_fs_create(), 1);
    ASSERT_EQ(plat_fs_window(320, 240, "t", 1), 1);
    SDL_Window* w = SDL_GetWindowFromID(static_cast<Uint32>(plat_fs_window_handle()));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN, 0u);
    ASSERT_EQ(plat_fs_exclusive(1), 1);
    ASSERT_EQ(plat_fs_set_mode(320, 240, 32), 1);
    EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN, 0u);
    ASSERT_EQ(plat_fs_primary(), 1);
    EXPECT_NE(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN, 0u);
    EXPECT_NE(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    plat_fs_primary_release();
    plat_fs_exclusive(0);
    plat_fs_window_destroy();
    plat_fs_release();
    plat_fs_stop();
    EXPECT_EQ(plat_fs_holds(), 0u);
}

TEST(FullScreen, RegisteredAfterTheWindowDriver)
{
    ASSERT_EQ(display_select("dx7"), 1);
    EXPECT_EQ(display_current(), &dx7_driver);
    ASSERT_EQ(display_select("dx3"), 1);
    EXPECT_EQ(display_current(), &dx3_driver);
    EXPECT_EQ(display_select("DX7"), 0);
    EXPECT_EQ(display_select("win32gdi"), 1);
}

// The window and a full-screen display open at once: each keeps its own keys, typed characters, pointer
// and viewer keys, so what one pump takes stays with that driver and closing one leaves the other's input live.
TEST(FullScreen, EachDriverKeepsItsOwnInput)
{
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    auto push = [](Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    };
    const display_driver& window = win32gdi_driver;
    plat_window_scale(1);
    ASSERT_EQ(window.open(320, 240, "t", DEPTH_32), 1) << window.error_text();
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 100;
    move.motion.y = 50;
    SDL_PushEvent(&move);
    push(SDL_KEYDOWN, SDLK_x);
    EXPECT_EQ(window.key_down('x'), 1);  // the window's pump takes both events

    dx7_driver.control(DISPLAY_WINDOWED, nullptr);
    ASSERT_EQ(dx7_driver.open(320, 240, "t", DEPTH_32), 1) << dx7_driver.error_text();
    EXPECT_EQ(window.key_down('x'), 1);  // opening the other display cleared nothing of the window's
    EXPECT_EQ(window.mouse_x(), 100);
    EXPECT_EQ(window.mouse_y2(), 50);
    EXPECT_EQ(dx7_driver.mouse_x(), 160);
    EXPECT_EQ(dx7_driver.key_down('x'), 0);
    push(SDL_KEYDOWN, SDLK_y);
    push(SDL_KEYDOWN, SDLK_F12);
    EXPECT_EQ(dx7_driver.key_down('y'), 1);  // the full-screen pump takes them
    EXPECT_EQ(window.key_down('y'), 0);
    EXPECT_EQ(window.key_pressed(VKEY_F12), 0);
    EXPECT_EQ(dx7_driver.key_pressed(VKEY_F12), 1);
    EXPECT_EQ(dx7_driver.key_pressed(VKEY_F12), 0);

    EXPECT_EQ(dx7_driver.close(), 1);
    EXPECT_EQ(dx7_driver.key_pressed(VKEY_F12), 0);
    push(SDL_KEYDOWN, SDLK_ESCAPE);
    EXPECT_EQ(window.key_down(KEY_ESCAPE), 1);  // the window still hears its keys
    EXPECT_EQ(window.key_down('x'), 1);
    EXPECT_EQ(window.mouse_x(), 100);
    EXPECT_EQ(window.read_char(), 'x');  // typed before the other display opened
    EXPECT_EQ(window.close(), 1);
    EXPECT_EQ(window.key_down(KEY_ESCAPE), 0);
    plat_window_scale(0);
}

// ---- the shell ----------------------------------------------------------------------------------

// The shell opens the display before loading: the first loading step reports the depth it got and ends
// the show with Escape.
int report_depth()
{
    plat_fs_format f{};
    std::fprintf(stderr, "surface %u bits\n", plat_fs_surface_format(&f) ? f.bits : 0u);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    return 1;
}

const show_part* reporting_show()
{
    static show_part parts[PART_COUNT];
    std::copy(show_parts, show_parts + PART_COUNT, parts);
    for (show_part& p : parts)
        if (p.loading_step == 0) p.init = report_depth;
    return parts;
}

struct shell_case {
    const char* name;
    int offer;  // --depth
    unsigned fail;
    const char* expect;
};
void PrintTo(const shell_case& c, std::ostream* os) { *os << c.name; }
const shell_case shell_cases[] = {
    {"dx7 opens at 32 bits", 0, 0, "surface 32 bits"},
    {"only 16 bits offered: 32 and 24 fail, 16 opens", 16, 0, "surface 16 bits"},
    {"no video device", 0, PLAT_FAIL_FS_START, "Error: Couldn't open 320x240 in 32,24 or 16 bits depth\\.\\."},
};

class FullScreenShell : public ::testing::TestWithParam<shell_case> {};

TEST_P(FullScreenShell, OpensTheDeepestDepthOffered)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const shell_case& c = GetParam();
    EXPECT_EXIT(
        {
            plat_message_boxes_enabled(false);
            plat_music_output(PLAT_AUDIO_SILENT);
            plat_fs_offer_depth(c.offer);
            plat_fail(c.fail);
            show_options options;
            options.driver_name = "dx7";
            std::exit(demo_main(options, reporting_show()));
        },
        ::testing::ExitedWithCode(0), c.expect);
}
INSTANTIATE_TEST_SUITE_P(Shell, FullScreenShell, ::testing::ValuesIn(shell_cases));

} // namespace
