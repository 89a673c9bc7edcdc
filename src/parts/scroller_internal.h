// The end scroller's tables, shared with its tests and benchmarks.
#pragma once
#include <cstdint>

// The closing text: 320 pixels wide, at least this many rows (the scroll stops with row 480 at the top).
constexpr int SCROLL_W = 320, SCROLL_MIN_ROWS = 720, SCROLL_LAST_ROW = 480;

// Fade towards black per screen row (240 entries): 1 at row 0, 0 for rows 20..220. Needs scroller_init.
const float* scroller_row_fade();
// The tint per palette index (256 entries), bytes 0-2 each at least 181. Needs scroller_init.
const uint32_t* scroller_palette();
// The picture row at the top of the screen c beats into the part: trunc(c * 10 - 0.5), from 0 up to 480.
int scroller_first_row(float c);
