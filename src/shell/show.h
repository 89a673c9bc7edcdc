// The show's table: every part in the order it is shown, with its initialiser, release, loading step and
// how the main loop treats its frames. Adding a part is one row in show.cpp.
#pragma once
#include "parts/part.h"

// What the main loop does around a part's frames.
enum : unsigned {
    PART_NO_WAIT = 1,      // show the frame without waiting for the display first
    PART_CLEAR_AFTER = 2,  // clear the frame to black after showing it
    PART_DRAWS_OVER = 4,   // its first frames draw over the part before's last frame, which shows through
};

struct show_part {
    const char* name;
    part_initialiser init;    // null while the part has nothing to load
    part_releaser release;    // null while the part has nothing to hand back
    int loading_step;         // 0..LOADING_STEPS-1
    part_renderer render;     // null: the part shows the frame as it is
    unsigned flags;
    unsigned takes_marks;     // the marks the part takes with sync_fired on each frame: bit n for mark n
};

// The parts in show order (index = part number 0..PART_COUNT-1).
extern const show_part show_parts[PART_COUNT];

// Loading runs eight steps behind the progress screen; the sine table is built in step 1.
constexpr int LOADING_STEPS = 8;
constexpr int SIN_TABLE_STEP = 1;
// What loading step i does and how it is undone: the initialiser and release of the part whose step it
// is, or of the sine table; both null for a free step.
struct loading_step {
    part_initialiser init;
    part_releaser release;
};
loading_step show_loading_step(const show_part* parts, int i);
