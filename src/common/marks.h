// The sync marks of the music and the show script that places them: read by the parts and the shell,
// written into the module by the music builder.
#pragma once

// Mark values (effect W of the module's mark channel).
enum sync_mark : int {
    MARK_NEXT_PART = 1,   // the show moves on to the next part (after the last part: the end)
    MARK_LOGO = 2,        // particle part: the group logo and the three lights come on
    MARK_DIST_PULSE = 3,  // dist part: the lights and the title pulse
    MARK_ACCENT = 4,      // particle part: the lights pulse; raytracer part: the logo switches
    MARK_SWELL = 5,       // particle part: the lights swell until they flood the screen
};

constexpr int PART_COUNT = 7;

// Marks at beats first, first + every, ... up to last, counted from the first beat of a part.
struct mark_run {
    int first, last, every, value;
};
// One part of the show: its length in beats and its marks. Every part also ends with MARK_NEXT_PART on
// its last beat (beat `beats`), where the next part begins.
struct script_part {
    const char* name;
    int beats;
    int run_count;
    mark_run runs[3];
};

constexpr script_part SHOW_SCRIPT[PART_COUNT] = {
    {"particle", 140, 3, {{104, 104, 1, MARK_LOGO}, {112, 132, 4, MARK_ACCENT}, {134, 134, 1, MARK_SWELL}}},
    {"dist", 112, 2, {{16, 44, 2, MARK_DIST_PULSE}, {84, 108, 4, MARK_DIST_PULSE}, {}}},
    {"raytracer", 64, 1, {{8, 56, 8, MARK_ACCENT}, {}, {}}},
    {"morph", 60, 0, {}},
    {"landscape", 84, 0, {}},
    {"credits", 40, 0, {}},
    {"scroller", 56, 0, {}},
};
