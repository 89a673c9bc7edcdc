#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "display/drivers.h"
#include "platform/platform.h"

namespace {

// A driver that records the rectangle of its last blit after clipping against a 320x240 display.
blit_rect last{};
bool drew = false;
int rec_blit(int dx, int dy, const pixmap* s, int sx, int sy, int w, int h)
{
    blit_rect r{dx, dy, sx, sy, w, h};
    drew = display_clip(r, s, 320, 240);
    last = r;
    return 1;
}
int rec_zero() { return 0; }
int rec_open(int, int, const char*, unsigned) { return 1; }
int rec_control(int, void*) { return 0; }
int rec_key(int) { return 0; }

display_driver named(const char* name)
{
    display_driver d{};
    d.name = name;
    d.open = rec_open;
    d.close = rec_zero;
    d.blit = rec_blit;
    d.control = rec_control;
    d.key_down = rec_key;
    return d;
}

} // namespace

// One test for the registry: its state lives for the whole process, as in the program.
TEST(DisplayRegistry, BuiltinsOrderNamesAndCapacity)
{
    EXPECT_EQ(display_open(320, 240, "x", DEPTH_32), 0);
    EXPECT_EQ(display_error(), 3);
    EXPECT_EQ(display_key(27), 0);
    EXPECT_EQ(display_control(7, nullptr), 0);

    static display_driver recorder = named("recorder");
    ASSERT_EQ(display_add(&recorder), 1);
    EXPECT_EQ(display_select("WIN32GDI"), 0);  // names compare case-sensitively
    EXPECT_EQ(display_error(), 2);
    EXPECT_EQ(display_select("win32gdi"), 1);
    EXPECT_EQ(display_current(), &win32gdi_driver);
    EXPECT_EQ(display_select("recorder"), 1);
    EXPECT_EQ(display_current(), &recorder);

    // Up to 32 drivers register; the 33rd is refused. In a child process, so the full registry stays there.
    EXPECT_EXIT(
        {
            static display_driver extra = named("extra");
            while (display_add(&extra)) {
            }
            static display_driver last_one = named("last");
            bool refused = display_add(&last_one) == 0 && display_error() == 1 && display_select("last") == 0;
            std::exit(refused && display_select("extra") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(display_select("win32gdi"), 1);  // a second selection registers nothing again
}

TEST(DisplayClip, Rectangles)
{
    pixmap* src = pixmap_create(320, 240, PIXMAP_CLEAR);
    struct {
        blit_rect in;
        bool visible;
        blit_rect out;
    } cases[] = {
        {{0, 0, -10, 0, 320, 240}, true, {10, 0, 0, 0, 310, 240}},
        {{0, 0, 0, -5, 320, 240}, true, {0, 5, 0, 0, 320, 235}},
        {{-20, 0, 0, 0, 320, 240}, true, {0, 0, 20, 0, 300, 240}},
        {{100, 200, 0, 0, 320, 240}, true, {100, 200, 0, 0, 220, 40}},
        {{0, 0, 300, 0, 320, 240}, true, {0, 0, 300, 0, 20, 240}},
        {{400, 0, 0, 0, 320, 240}, false, {}},
        {{0, -300, 0, 0, 320, 240}, false, {}},
        {{0, 0, 320, 0, 10, 10}, false, {}},
        {{0, 0, 0, 0, 0, 10}, false, {}},
        {{INT32_MAX, INT32_MAX, INT32_MIN, 0, INT32_MAX, INT32_MAX}, false, {}},
        {{INT32_MIN, 0, 0, 0, INT32_MAX, 10}, false, {}},
    };
    for (auto& c : cases) {
        blit_rect r = c.in;
        bool visible = display_clip(r, src, 320, 240);
        EXPECT_EQ(visible, c.visible) << c.in.dst_x << "," << c.in.dst_y << " from " << c.in.src_x << "," << c.in.src_y;
        if (visible && c.visible) {
            EXPECT_EQ(std::memcmp(&r, &c.out, sizeof r), 0)
                << r.dst_x << " " << r.dst_y << " " << r.src_x << " " << r.src_y << " " << r.width << " " << r.height;
        }
    }
}

// The window driver, opened for real on SDL's dummy video driver.
class WindowDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        ASSERT_EQ(win32gdi_driver.open(320, 240, "test", DEPTH_16), 1) << win32gdi_driver.error_text();
    }
    void TearDown() override
    {
        win32gdi_driver.control(DISPLAY_DOUBLE_OFF, nullptr);
        win32gdi_driver.close();
    }
    static void key(SDL_Keycode sym, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    }
    static void tap(SDL_Keycode sym)
    {
        key(sym, true);
        key(sym, false);
    }
};

TEST_F(WindowDriver, BitmapIsBottomUpBlueGreenRed)
{
    pixmap* p = pixmap_create(320, 240, PIXMAP_CLEAR);
    for (int i = 0; i < 320 * 240; ++i) p->pixels[i] = 0x000000FF;  // red in byte 0
    p->pixels[0] = 0xAB332211;                                      // top-left corner
    win32gdi_driver.blit(0, 0, p, 0, 0, 320, 240);
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(win32gdi_bits());
    const uint8_t* corner = bits + (239 * 320) * 4;  // the top row is stored last
    EXPECT_EQ(corner[0], 0x33);
    EXPECT_EQ(corner[1], 0x22);
    EXPECT_EQ(corner[2], 0x11);
    EXPECT_EQ(corner[3], 0);  // the source's fourth byte is not taken over
    const uint8_t* red = bits + 4;
    EXPECT_EQ(red[0], 0);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[2], 0xFF);

    // A source origin of (-10, 0) puts source column 0 at screen column 10.
    for (int i = 0; i < 320 * 240; ++i) p->pixels[i] = static_cast<uint32_t>(i % 320);
    win32gdi_driver.blit(0, 0, p, -10, 0, 320, 240);
    const uint32_t* w = win32gdi_bits();
    auto source_column = [](uint32_t bgr) { return (bgr >> 16 & 0xFF) | (bgr & 0xFF00); };  // red | green << 8
    EXPECT_EQ(source_column(w[10]), 0u);
    EXPECT_EQ(source_column(w[319]), 309u);
    // Rectangles wholly outside draw nothing and do not crash.
    win32gdi_driver.blit(5000, -5000, p, 0, 0, 320, 240);
    win32gdi_driver.blit(0, 0, p, 400, 400, 10, 10);
}

TEST_F(WindowDriver, DoublingFillsTwoRowsPerSourceRow)
{
    pixmap* half = pixmap_create(160, 120, PIXMAP_CLEAR);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) half->pixels[half->rows[y] + x] = static_cast<uint32_t>(y << 16 | x);
    win32gdi_driver.control(DISPLAY_DOUBLE_ON, nullptr);
    win32gdi_driver.blit(0, 0, half, 0, 0, 160, 120);
    const uint32_t* w = win32gdi_bits();
    for (int sy : {0, 1, 119}) {
        for (int row : {2 * sy, 2 * sy + 1}) {
            const uint32_t* r = w + (239 - row) * 320;  // screen row -> bitmap row
            EXPECT_EQ(r[0] & 0xFF, static_cast<uint32_t>(sy)) << "screen row " << row;
            EXPECT_EQ(r[2 * 57] >> 16 & 0xFF, 57u);
            EXPECT_EQ(r[2 * 57 + 1] >> 16 & 0xFF, 57u);
        }
    }
    // A full-size source in doubling mode is cut to what fits instead of writing past the bitmap.
    pixmap* full = pixmap_create(320, 240, PIXMAP_CLEAR);
    win32gdi_driver.blit(0, 0, full, 0, 0, 320, 240);
    win32gdi_driver.blit(7, 3, full, 0, 0, 320, 240);
}

TEST_F(WindowDriver, KeysCharactersAndStick)
{
    tap(SDLK_a);
    tap(SDLK_SPACE);
    tap(SDLK_RETURN);
    tap(SDLK_LEFT);
    tap(SDLK_5);
    key(SDLK_LSHIFT, true);
    tap(SDLK_b);
    key(SDLK_LSHIFT, false);
    EXPECT_EQ(win32gdi_driver.read_char(), 'a');
    EXPECT_EQ(win32gdi_driver.read_char(), '5');  // Space, Enter and arrows never enter the queue
    EXPECT_EQ(win32gdi_driver.read_char(), 'b');  // Shift counts when the character is read, not typed
    EXPECT_EQ(win32gdi_driver.read_char(), 0);

    SDL_SetModState(KMOD_CAPS);
    tap(SDLK_c);
    EXPECT_EQ(win32gdi_driver.read_char(), 'C');
    SDL_SetModState(KMOD_NONE);

    key(SDLK_LEFT, true);
    key(SDLK_RIGHT, true);
    key(SDLK_x, true);
    key(SDLK_LSHIFT, true);
    key(SDLK_KP_PLUS, true);
    key(SDLK_F12, true);
    EXPECT_EQ(win32gdi_driver.key_down(KEY_LEFT), 1);
    EXPECT_EQ(win32gdi_driver.stick_x(0), 0);
    EXPECT_EQ(win32gdi_driver.stick_x(1), 0);
    EXPECT_EQ(win32gdi_driver.key_down('x'), 1);
    EXPECT_EQ(win32gdi_driver.key_down(KEY_SHIFT2), 1);
    EXPECT_EQ(win32gdi_driver.key_down(43), 1);
    EXPECT_EQ(win32gdi_driver.key_down(283), 1);
    key(SDLK_LEFT, false);
    EXPECT_EQ(win32gdi_driver.key_down(KEY_LEFT), 0);
    EXPECT_EQ(win32gdi_driver.stick_x(0), 255);
    EXPECT_EQ(win32gdi_driver.key_down(512), 0);
    EXPECT_EQ(win32gdi_driver.key_down(-1), 0);
    win32gdi_driver.flush_chars();
    EXPECT_EQ(win32gdi_driver.read_char(), 0);
}

// A key pressed and released between two polls (a quick tap while a slow frame renders) reads as down once;
// a key held reads as down until it is let go.
TEST_F(WindowDriver, AQuickTapReadsAsDownOnce)
{
    tap(SDLK_ESCAPE);
    EXPECT_EQ(win32gdi_driver.key_down(KEY_ESCAPE), 1);
    EXPECT_EQ(win32gdi_driver.key_down(KEY_ESCAPE), 0);
    key(SDLK_SPACE, true);
    EXPECT_EQ(win32gdi_driver.key_down(KEY_SPACE), 1);
    EXPECT_EQ(win32gdi_driver.key_down(KEY_SPACE), 1);
    key(SDLK_SPACE, false);
    EXPECT_EQ(win32gdi_driver.key_down(KEY_SPACE), 0);
}

TEST_F(WindowDriver, CloseBoxIsEscapeAndPointerIsInClientPixels)
{
    EXPECT_EQ(win32gdi_driver.mouse_x(), 160);
    EXPECT_EQ(win32gdi_driver.mouse_y(), 120);
    EXPECT_EQ(win32gdi_driver.mouse_x2(), 0);
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_EQ(win32gdi_driver.key_down(KEY_ESCAPE), 1);
    int handle = 0;
    EXPECT_EQ(win32gdi_driver.control(DISPLAY_HANDLE, &handle), 1);
    EXPECT_EQ(win32gdi_driver.control(DISPLAY_FULLSCREEN, nullptr), 0);
}

TEST(WindowDriverErrors, EachFailedStepHasItsCode)
{
    struct {
        unsigned service;
        const char* text;
    } cases[] = {
        {PLAT_FAIL_WINDOW, "[Win32gdi] Failed opening window"},
        {PLAT_FAIL_CONTEXT, "[Win32gdi] No device context"},
        {PLAT_FAIL_BITMAP, "[Win32gdi] Unable to get a Device Independent Bitmap"},
    };
    for (auto& c : cases) {
        plat_fail(c.service);
        EXPECT_EQ(win32gdi_driver.open(320, 240, "t", DEPTH_32), 0);
        EXPECT_STREQ(win32gdi_driver.error_text(), c.text);
        EXPECT_STREQ(win32gdi_driver.error_text(), "[Win32gdi] No error, so far...");
        EXPECT_EQ(win32gdi_bits(), nullptr);
    }
    plat_fail(0);
    pixmap* p = pixmap_create(4, 4, PIXMAP_CLEAR);
    EXPECT_EQ(win32gdi_driver.blit(0, 0, p, 0, 0, 4, 4), 0);  // closed: nothing to draw on
    EXPECT_EQ(win32gdi_driver.close(), 0);
}

// The window's own events: a pointer move lands on the bitmap pixel that the window shows there (each
// pixel shown scale x scale), and the close box counts as Escape.
TEST(WindowDriverEvents, PointerInBitmapPixelsAndCloseBoxIsEscape)
{
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    plat_window_scale(3);
    ASSERT_EQ(win32gdi_driver.open(320, 240, "t", DEPTH_32), 1) << win32gdi_driver.error_text();
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 3 * 100 + 2;
    e.motion.y = 3 * 50;
    SDL_PushEvent(&e);
    EXPECT_EQ(win32gdi_driver.mouse_x(), 100);
    EXPECT_EQ(win32gdi_driver.mouse_y(), 50);
    EXPECT_EQ(win32gdi_driver.key_down(KEY_ESCAPE), 0);
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    EXPECT_EQ(win32gdi_driver.key_down(KEY_ESCAPE), 1);
    win32gdi_driver.close();
    plat_window_scale(0);
}

// A window has no display modes to choose from: the driver itself reports one mode of (-1, -1, -1), open or
// closed, whatever the callback answers, and so does the front end with the window driver selected.
TEST(WindowDriverModes, OneModeOfUnknownSize)
{
    ASSERT_NE(win32gdi_driver.enum_modes, nullptr);
    static std::vector<std::array<int, 4>> seen;
    auto note = [](mode_info* m, int user) {
        seen.push_back({m->width, m->height, m->bits, user});
        return 1;
    };
    for (bool open : {false, true}) {
        if (open) {
            SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
            ASSERT_EQ(win32gdi_driver.open(320, 240, "t", DEPTH_32), 1) << win32gdi_driver.error_text();
        }
        seen.clear();
        EXPECT_EQ(win32gdi_driver.enum_modes(note, 7), 1);
        EXPECT_EQ(seen, (std::vector<std::array<int, 4>>{{-1, -1, -1, 7}})) << "open " << open;
    }
    win32gdi_driver.close();
    ASSERT_EQ(display_select("win32gdi"), 1);
    seen.clear();
    EXPECT_EQ(display_enum_modes(note, 3), 1);
    EXPECT_EQ(seen, (std::vector<std::array<int, 4>>{{-1, -1, -1, 3}}));
}

// The offline driver refuses a frame of no pixels and says so once; a later good open works.
TEST(CaptureDriverErrors, EmptyFrameIsRefused)
{
    for (auto [w, h] : {std::pair{0, 240}, std::pair{320, -1}}) {
        EXPECT_EQ(capture_driver.open(w, h, "t", DEPTH_32), 0);
        EXPECT_STREQ(capture_driver.error_text(), "[capture] Bad frame size");
        EXPECT_STREQ(capture_driver.error_text(), "[capture] No error, so far...");
    }
    EXPECT_EQ(capture_driver.open(4, 2, "t", DEPTH_32), 1);
    EXPECT_EQ(capture_driver.close(), 1);
}
