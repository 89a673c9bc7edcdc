// The display registry: drivers behind one interface, chosen by name, and the front end the shell calls.
#pragma once
#include "image/pixmap.h"

struct mode_info {
    int width, height, bits;  // (-1, -1, -1) from a driver that cannot list its modes
};
using mode_callback = int (*)(mode_info*, int user);

// One driver: a short name, a description and its operations (all on the main thread). A driver fills
// what it supports with designated initialisers; every operation but open, close and blit may be left
// null, and the front end answers for it (see below).
struct display_driver {
    const char* name = nullptr;         // what display_select looks for: "win32gdi", "dx3", "dx7", "capture"
    const char* description = nullptr;  // "<what it is> / v<version> / <author>"
    // Opens a display showing width x height pixels under title; depth_flags (DEPTH_*) asks a full-screen
    // driver for a pixel depth. 1, or 0 with the error code set and nothing held.
    int (*open)(int width, int height, const char* title, unsigned depth_flags) = nullptr;
    // Closes the display and frees what open made; 1, or 0 when it was not open.
    int (*close)() = nullptr;
    // Shows the width x height rectangle of source at (src_x, src_y) at (dst_x, dst_y), clipped to the
    // source and the display (display_clip). 1, or 0 when closed or the frame could not be drawn.
    int (*blit)(int dst_x, int dst_y, const pixmap* source, int src_x, int src_y, int width, int height) = nullptr;
    // Carries out a display_control_code with its argument: 1 when done (DISPLAY_INPUT_CAPS: the capability
    // bits), 0 for a code the driver refuses or does not know.
    int (*control)(int code, void* arg) = nullptr;
    // Calls callback(mode, user) for each mode the display offers until callback returns nonzero; 1, or
    // 0 when the modes cannot be read.
    int (*enum_modes)(mode_callback callback, int user) = nullptr;
    // The last error's text behind the driver's tag ("[DX7] ..."); resets the code to "no error".
    const char* (*error_text)() = nullptr;
    // 1 while key index (0-511, KEY_*) is down, and once for a tap released before a query saw it.
    int (*key_down)(int index) = nullptr;
    // The next typed character from the driver's queue; 0 when none is waiting.
    int (*read_char)() = nullptr;
    // Empties the queue of typed characters.
    void (*flush_chars)() = nullptr;
    // The pointer at its last move, in display pixels; 0 while closed.
    int (*mouse_x)() = nullptr;
    int (*mouse_y)() = nullptr;
    // The pointer's second reading: the last move as well, starting at 0 in a window, at the centre full screen.
    int (*mouse_x2)() = nullptr;
    int (*mouse_y2)() = nullptr;
    // The buttons held: bit 0 left, bit 1 right, bit 2 middle (full screen only); 0 while closed.
    int (*mouse_buttons)() = nullptr;
    // Joystick stick's axes in -255..255 (right and up positive) and its button (0 or 1); 0 for a stick
    // the driver does not have.
    int (*stick_x)(int stick) = nullptr;
    int (*stick_y)(int stick) = nullptr;
    int (*stick_button)(int stick) = nullptr;
    // 1 once for each press of the key of Windows virtual-key code vk (0..255) since it was last asked,
    // outside the key table (the viewer's own keys, VKEY_*); 0 while closed.
    int (*key_pressed)(int vk) = nullptr;
};

// Control codes of display_control.
enum display_control_code {
    DISPLAY_DOUBLE_ON = 1,   // window: show every pixel as 2x2
    DISPLAY_DOUBLE_OFF = 2,
    DISPLAY_FULLSCREEN = 5,  // full-screen drivers: the next open takes the whole screen (only while closed)
    DISPLAY_WINDOWED = 6,    // full-screen drivers: the next open is a window (only while closed)
    DISPLAY_WAIT = 7,        // wait for the display before the next frame is shown
    DISPLAY_INPUT_CAPS = 8,  // full-screen drivers: the input capabilities
    DISPLAY_HANDLE = 9,      // stores the window handle (int) through arg while open
};

// Errors of the front end (display_error).
enum display_error_code { DISPLAY_OK = 0, DISPLAY_REGISTRY_FULL = 1, DISPLAY_NO_SUCH_DRIVER = 2, DISPLAY_NONE_SELECTED = 3 };

// Depth flags of open.
enum : unsigned { DEPTH_8 = 1, DEPTH_16 = 2, DEPTH_24 = 4, DEPTH_32 = 8 };

// Key indices shared by the drivers.
enum {
    KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_SPACE = 32,
    KEY_UP = 256, KEY_DOWN = 257, KEY_LEFT = 258, KEY_RIGHT = 259, KEY_SHIFT = 260, KEY_SHIFT2 = 261,
    KEY_CTRL = 263, KEY_ALT = 264, KEY_INSERT = 266, KEY_DELETE = 267, KEY_HOME = 268, KEY_END = 269,
    KEY_F1 = 272, KEY_COUNT = 512
};

// Appends a driver (no duplicate check); 0 when 32 are registered.
int display_add(const display_driver* driver);
// Makes the first driver named exactly name current (registering the built-ins on the first call); 0 if none.
int display_select(const char* name);
// Forwards to the current driver; 0 when none is selected.
int display_open(int width, int height, const char* title, unsigned depth_flags);
int display_close();
// Forwards to the current driver's blit; returns 1 whatever the driver returned (0 with no driver).
int display_blit(int dst_x, int dst_y, const pixmap* source, int src_x, int src_y, int width, int height);
// The current driver's control; 0 with no driver or when the driver has no control operation.
int display_control(int code, void* arg);
// The current driver's key table entry for index; 0 with no driver or when the driver has no keys.
int display_key(int index);
// The current driver's key_pressed: 1 once for each press of the key of Windows virtual-key code vk
// (VKEY_*) since it was last asked, in the window and full screen alike (the viewer's own keys, outside the
// drivers' key tables); 0 with no driver or when the driver has no keyboard.
int display_key_pressed(int vk);
enum { VKEY_SPACE = 32, VKEY_PRIOR = 33, VKEY_NEXT = 34, VKEY_LEFT = 37, VKEY_RIGHT = 39, VKEY_F12 = 123 };
// The current driver's last error text (resetting it); "" with no driver or no text operation.
const char* display_error_text();
// Lists the current driver's modes through callback (a window reports one mode of (-1, -1, -1)); 0 with no
// driver or when the driver has no enum_modes.
int display_enum_modes(mode_callback callback, int user);
// The front end's last error (display_error_code).
int display_error();
// The current driver, or null.
const display_driver* display_current();

// A blit rectangle after clipping against the source and a display of disp_w x disp_h; false when empty.
struct blit_rect {
    int dst_x, dst_y, src_x, src_y, width, height;
};
bool display_clip(blit_rect& r, const pixmap* source, int disp_w, int disp_h);
