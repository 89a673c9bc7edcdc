// The setup dialog: its template and its procedure, free of any toolkit; platform/dialog.h shows it.
#include "shell/setup.h"

#include "shell/music.h"

namespace {

constexpr plat_control setup_controls[] = {
    {SETUP_GO, PLAT_DEFAULT_BUTTON, "Go", 98, 76, 75, 14, PLAT_TABSTOP},
    {SETUP_SOUND, PLAT_BUTTON, "Configure sound...", 7, 76, 80, 14, PLAT_TABSTOP},
    {SETUP_PICTURE, PLAT_PICTURE, SETUP_PICTURE_FILE, 7, 7, 84, 66, PLAT_NOTIFY},
    {CHOICE_DX3, PLAT_RADIO, "DirectDraw 3 (NT)", 98, 41, 73, 8, 0},
    {CHOICE_DX7, PLAT_RADIO, "DirectDraw 7", 98, 22, 57, 8, 0},
    {CHOICE_GDI, PLAT_RADIO, "Window Mode", 98, 60, 62, 8, 0},
    {-1, PLAT_LABEL, "Graphics driver", 98, 7, 48, 8, PLAT_GROUP},
};

int configure_sound(plat_dialog* dialog) { return music_configure(plat_dialog_window(dialog)); }

int open_page(plat_dialog* dialog, const char* path) { return plat_open_document(plat_dialog_window(dialog), path); }

} // namespace

const plat_dialog_template setup_template = {
    "Velmora Passage", 180, 97, "MS Sans Serif", 8, setup_controls,
    static_cast<int>(sizeof setup_controls / sizeof setup_controls[0])};

const setup_actions setup_desktop = {plat_dialog_end, plat_dialog_check_radio, open_page, configure_sound};

intptr_t setup_procedure(plat_dialog* dialog, unsigned message, uintptr_t wparam, intptr_t, void* user)
{
    const setup_session& session = *static_cast<const setup_session*>(user);
    const setup_actions& act = *session.actions;
    show_options& options = *session.options;
    if (message == PLAT_DIALOG_INIT) {
        act.check_radio(dialog, CHOICE_DX3, CHOICE_GDI, CHOICE_DX7);
        return 0;
    }
    if (message != PLAT_DIALOG_COMMAND) return 0;
    switch (static_cast<int>(wparam & 0xFFFF)) {
    case SETUP_GO:
    case SETUP_CANCEL:
        act.end(dialog, static_cast<intptr_t>(wparam));
        return 1;
    case SETUP_SOUND:
        // A completed set-up is used as it is: the sound system no longer looks for a device itself.
        if (act.configure_sound(dialog) == 1) options.sound_detect = 0;
        return 0;
    case CHOICE_DX3:
    case CHOICE_DX7:
    case CHOICE_GDI:
        options.driver_choice = static_cast<int>(wparam & 0xFFFF);
        return 0;
    case SETUP_PICTURE:
        // A page that cannot be opened changes nothing: the dialog stays.
        act.open_page(dialog, SETUP_PAGE);
        return 0;
    default:
        return 0;
    }
}

intptr_t setup_dialog(show_options& options)
{
    // Kept from call to call: a dialog that does not block answers through it between calls.
    static setup_session session;
    session = {&setup_desktop, &options};
    return plat_dialog_run(setup_template, setup_procedure, &session);
}
