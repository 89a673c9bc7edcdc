// What the show is asked to do: made by the command line or the setup dialog and passed to the show.
#pragma once

// The display drivers the setup dialog offers, by the control id of their radio button.
enum { CHOICE_DX3 = 1002, CHOICE_DX7 = 1003, CHOICE_GDI = 1004 };

struct show_options {
    int driver_choice = CHOICE_DX7;      // the dialog's choice (a CHOICE_* id); used when no driver is named
    const char* driver_name = nullptr;   // a driver named by the caller: skips the dialog (offline capture, tests)
    int first_part = 0;                  // the part the show starts with; the music starts where it begins
    bool full_screen = true;             // false: a full-screen driver opens a window of its own instead
    int depth = 0;                       // 16 or 32: full screen offers only that depth; 0 leaves it as it is
    int sound_detect = 1;                // 1: the sound system finds its device itself; 0: the sound set-up's
    int loop_count = 1;                  // how many times the show plays in one process; 0: for ever
    int video_scale = 4;                 // recordings to video and F12's larger picture: pixels this many times larger
};

// A display driver the dialog offers: its control id, its name in the display registry, and the message
// shown when it cannot be selected.
struct driver_entry {
    int choice;
    const char* name;
    const char* failure;
};
// The entry of a control id, or null for any other id.
const driver_entry* driver_by_choice(int choice);
// The entry of a driver name, or null for a driver the dialog does not offer.
const driver_entry* driver_by_name(const char* name);
