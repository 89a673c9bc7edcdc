// The display registry: drivers behind one interface, chosen by name, and the front end the shell calls.
#pragma once
#include "image/pixmap.h"

struct mode_info {
    int width, height, bits;  // (-1, -1, -1) from a driver that cannot list its modes
};
using mode_callback = int (*)(mode_info*, int user);

// One driver: a short name, a description and its operations (all on the main thread).
struct display_driver {
    const char* name;
    const char* description;
    int (*open)(int width, int height, const char* title, unsigned depth_flags);
    int (*close)();
    int (*blit)(int dst_x, int dst_y, const pixmap* source, int src_x, int src_y, int width, int height);
    int (*control)(int code, void* arg);
    int (*enum_modes)(mode_callback callback, int user);
    const char* (*error_text)();  // the last error's text; resets the code
    int (*key_down)(int index);   // 1 while key index (0-511) is down
    int (*read_char)();
    void (*flush_chars)();
    int (*mouse_x)();
    int (*mouse_y)();
    int (*mouse_x2)();
    int (*mouse_y2)();
    int (*mouse_buttons)();
    int (*stick_x)(int stick);
    int (*stick_y)(int stick);
    int (*stick_button)(int stick);
};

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
int display_control(int code, void* arg);
int display_key(int index);
// The front end's last error: 1 registry full, 2 no driver of that name, 3 no driver selected.
int display_error();
// The current driver, or null.
const display_driver* display_current();

// A blit rectangle after clipping against the source and a display of disp_w x disp_h; false when empty.
struct blit_rect {
    int dst_x, dst_y, src_x, src_y, width, height;
};
bool display_clip(blit_rect& r, const pixmap* source, int disp_w, int disp_h);
