// The show's table: every part in the order it is shown, with its initialiser, its loading step and how
// the main loop treats its frames. Adding a part is one row in show.cpp.
#pragma once
#include "common/marks.h"
#include "image/pixmap.h"

// A part's renderer, called once per frame with the frame buffer, and an initialiser run once while loading
// (non-zero on success).
using part_renderer = void (*)(pixmap* frame);
using part_initialiser = int (*)();

// What the main loop does around a part's frames.
enum : unsigned {
    PART_NO_WAIT = 1,      // show the frame without waiting for the display first
    PART_CLEAR_AFTER = 2,  // clear the frame to black after showing it
};

struct show_part {
    const char* name;
    part_initialiser init;    // null while the part has nothing to load
    int loading_step;         // 0..LOADING_STEPS-1
    part_renderer render;     // null: the part shows the frame as it is
    unsigned flags;
};

// The parts in show order (index = part number 0..PART_COUNT-1).
extern const show_part show_parts[PART_COUNT];

// Loading runs eight steps behind the progress screen; the sine table is built in step 1.
constexpr int LOADING_STEPS = 8;
constexpr int SIN_TABLE_STEP = 1;
// The initialiser of loading step i in a table of PART_COUNT parts: the part whose step it is, or the sine
// table; null for a free step.
part_initialiser show_loading_step(const show_part* parts, int i);
