// Modal dialogs on the desktop's toolkit: a dialog built from a control table in dialog units, whose
// events go to a procedure of the caller; the sound set-up; opening a document with the desktop's
// handler for it.
#pragma once
#include <cstdint>

// The kinds of control a dialog template holds.
enum plat_control_kind { PLAT_BUTTON, PLAT_DEFAULT_BUTTON, PLAT_PICTURE, PLAT_RADIO, PLAT_LABEL };
// Control styles: reached with Tab; starts a group of controls; a picture that reports clicks.
enum { PLAT_TABSTOP = 1, PLAT_GROUP = 2, PLAT_NOTIFY = 4 };

// One control: its id, kind, text (a picture's text names its picture file), position and size in dialog
// units (a quarter of the font's average character width across, an eighth of its height down).
struct plat_control {
    int id;
    plat_control_kind kind;
    const char* text;
    int x, y, w, h;
    unsigned style;
};

// A dialog: caption, client size in dialog units, font family and size in points, the controls in order.
struct plat_dialog_template {
    const char* caption;
    int w, h;
    const char* font;
    int points;
    const plat_control* controls;
    int count;
};

// The procedure's messages: the dialog was made (before it is shown), and a command from a control, the
// Enter key (command 1) or the Escape key and the close box (command 2). For a command, wparam holds the
// control id in its low 16 bits and the notification (0 for a click) in its high 16 bits.
enum { PLAT_DIALOG_INIT = 0x0110, PLAT_DIALOG_COMMAND = 0x0111 };
// The id of the cancel command.
constexpr int PLAT_CANCEL = 2;

// Starts the desktop's toolkit once (C number formats are kept); 0 when there is no display for it.
int plat_toolkit_start();

struct plat_dialog;
using plat_dialog_proc = intptr_t (*)(plat_dialog* dialog, unsigned message, uintptr_t wparam, intptr_t lparam,
                                      void* user);

// Shows the dialog modally, centred on the screen, until the procedure ends it; the result it ended with.
// -1 when no dialog can be shown (no display), the reason on standard error. Where a dialog cannot block
// (a page in a browser, whose form answers between frames), the first call shows it and every call gives
// PLAT_DIALOG_PENDING until the procedure has ended it: call again on the next step.
intptr_t plat_dialog_run(const plat_dialog_template& dialog, plat_dialog_proc procedure, void* user);
constexpr intptr_t PLAT_DIALOG_PENDING = -2;
// Ends the dialog: plat_dialog_run returns result once the procedure returns.
void plat_dialog_end(plat_dialog* dialog, intptr_t result);
// Checks radio button id and unchecks the others from first to last; sends no command.
void plat_dialog_check_radio(plat_dialog* dialog, int first, int last, int id);
// The toolkit's window of the dialog, to own further dialogs.
void* plat_dialog_window(plat_dialog* dialog);

// Asks the desktop to open a file (a path relative to the working directory) with its handler for that
// kind of document, owned by a window (or none); 1 when the request was made.
int plat_open_document(void* owner, const char* path);

// The sound set-up: output device (the sound system's devices, or no sound), rate and buffer size,
// starting from the choice kept last. OK keeps the new choice for the music player and returns 1; Cancel,
// Escape or closing returns 0 and changes nothing.
int plat_sound_setup(void* owner);
