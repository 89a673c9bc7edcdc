// The show as one object driven in steps: start-up (archive, sound), the setup dialog, opening the display,
// each loading step, the music's start, each frame, and the end. A plain loop drives it natively; a host
// that owns its event loop (a browser) calls show_step once per animation frame.
#pragma once
#include "shell/options.h"

struct show_part;

// Makes the show ready to run with these options and table of parts (null: the show's own); nothing runs
// yet. An earlier show in the same process must have ended (show_end).
void show_start(const show_options& options, const show_part* parts = nullptr);
// Does the next step. True while the show goes on; false once it has ended, on its last part, on Escape
// or on a failure (reported in a message box first).
bool show_step();
// Ends the show wherever it is: the music stopped, the display closed, and everything loaded handed back
// (the parts in reverse loading order, then the frame buffers). Returns the exit code: 0 on every path.
int show_end();
// The whole show: show_start, show_step until it is over, show_end.
int demo_main(const show_options& options, const show_part* parts = nullptr);

// Reports a fatal condition in a message box (caption = text), closing the display around it.
void fatal_message(const char* text);
