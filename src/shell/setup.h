// The setup dialog shown before the show: the graphics driver, the sound set-up, and "Go".
#pragma once
#include <cstdint>

#include "platform/dialog.h"
#include "shell/options.h"

// Control ids of the dialog besides the drivers' (CHOICE_* in options.h).
enum { SETUP_GO = 1, SETUP_CANCEL = 2, SETUP_SOUND = 1000, SETUP_PICTURE = 1005 };
// The dialog: caption, size and controls in dialog units.
extern const plat_dialog_template setup_template;
// The page a click on the picture opens: the about page beside the data.
constexpr const char* SETUP_PAGE = "about.html";
// The picture the dialog shows, beside the data.
constexpr const char* SETUP_PICTURE_FILE = "setup.bmp";

// What the procedure asks of its dialog and of the rest of the program. The desktop's set forwards to the
// toolkit and the music layer; tests bring their own.
struct setup_actions {
    void (*end)(plat_dialog* dialog, intptr_t result);
    void (*check_radio)(plat_dialog* dialog, int first, int last, int id);
    int (*open_page)(plat_dialog* dialog, const char* path);
    int (*configure_sound)(plat_dialog* dialog);
};
extern const setup_actions setup_desktop;

// What the procedure works with: the actions, and the options it writes the user's choices into.
struct setup_session {
    const setup_actions* actions;
    show_options* options;
};

// The dialog procedure (user: a setup_session). It checks "DirectDraw 7" when the dialog is made, records
// the driver choice of a radio button, ends the dialog with the command's whole first parameter for Go (1)
// and cancel (2), turns sound detection off after a completed sound set-up and opens the page on a click
// on the picture. Returns 1 for the commands that end the dialog, else 0.
intptr_t setup_procedure(plat_dialog* dialog, unsigned message, uintptr_t wparam, intptr_t lparam, void* user);

// Shows the dialog modally, the choices going into options; its result: 1 for Go, 2 when cancelled, -1
// when it cannot be shown, PLAT_DIALOG_PENDING while a dialog that does not block is still open.
intptr_t setup_dialog(show_options& options);
