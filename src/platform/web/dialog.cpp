// Dialogs in a browser: a form in the page laid out from the control table in dialog units, whose clicks
// and keys reach the caller's procedure between frames (a page cannot wait inside a call), the sound
// set-up as a panel of the same form, and documents opened in a new tab.
#include <emscripten.h>

#include <cstdio>

#include "platform/dialog.h"
#include "platform/platform.h"

struct plat_dialog {
    const plat_dialog_template* layout = nullptr;
    plat_dialog_proc procedure = nullptr;
    void* user = nullptr;
    bool shown = false;
    bool ended = false;
    intptr_t result = 0;
};

namespace {

plat_dialog the_dialog;

// Pixels per dialog unit, across and down: the template's 8-point font gives base units of 6 x 13
// pixels, a quarter and an eighth of which are one unit; the page shows them twice as large.
constexpr double UNIT_X = 1.5 * 2, UNIT_Y = 1.625 * 2;

EM_JS(void, page_dialog_open, (const char* caption, int w, int h, const char* font, int points), {
    if (Module.dialogOpen) Module.dialogOpen(UTF8ToString(caption), w, h, UTF8ToString(font), points);
});
EM_JS(void, page_dialog_control, (int id, int kind, const char* text, int x, int y, int w, int h, int style), {
    if (Module.dialogControl) Module.dialogControl(id, kind, UTF8ToString(text), x, y, w, h, style);
});
EM_JS(void, page_dialog_close, (), {
    if (Module.dialogClose) Module.dialogClose();
});
EM_JS(void, page_dialog_check, (int id, int on), {
    if (Module.dialogCheck) Module.dialogCheck(id, on);
});
EM_JS(int, page_sound_choice, (int* none, int* buffer_frames), {
    const c = Module.soundChoice ? Module.soundChoice() : null;
    if (!c) return 0;
    HEAP32[none >> 2] = c.none ? 1 : 0;
    HEAP32[buffer_frames >> 2] = c.bufferFrames;
    return 1;
});
EM_JS(int, page_open, (const char* path), {
    return window.open(UTF8ToString(path), "_blank") ? 1 : 0;
});

int px(int units, double per_unit) { return static_cast<int>(units * per_unit + 0.5); }

} // namespace

// The page's form reports a command: a control's click (notification 0), Enter (1) or Escape (2).
extern "C" EMSCRIPTEN_KEEPALIVE void web_dialog_command(int id)
{
    plat_dialog* d = &the_dialog;
    if (!d->shown || d->ended) return;
    d->procedure(d, PLAT_DIALOG_COMMAND, static_cast<uint16_t>(id), 0, d->user);
}

int plat_toolkit_start() { return 1; }

intptr_t plat_dialog_run(const plat_dialog_template& t, plat_dialog_proc procedure, void* user)
{
    plat_dialog* d = &the_dialog;
    if (!d->shown) {
        *d = plat_dialog{};
        d->layout = &t;
        d->procedure = procedure;
        d->user = user;
        d->shown = true;
        page_dialog_open(t.caption, px(t.w, UNIT_X), px(t.h, UNIT_Y), t.font, t.points);
        for (int i = 0; i < t.count; ++i) {
            const plat_control& c = t.controls[i];
            page_dialog_control(c.id, c.kind, c.text, px(c.x, UNIT_X), px(c.y, UNIT_Y), px(c.w, UNIT_X), px(c.h, UNIT_Y),
                                static_cast<int>(c.style));
        }
        procedure(d, PLAT_DIALOG_INIT, 0, 0, user);
    }
    d->user = user;
    if (!d->ended) return PLAT_DIALOG_PENDING;
    page_dialog_close();
    d->shown = false;
    return d->result;
}

void plat_dialog_end(plat_dialog* d, intptr_t result)
{
    d->ended = true;
    d->result = result;
}

void plat_dialog_check_radio(plat_dialog* d, int first, int last, int id)
{
    for (int i = 0; i < d->layout->count; ++i) {
        const plat_control& c = d->layout->controls[i];
        if (c.kind == PLAT_RADIO && c.id >= first && c.id <= last) page_dialog_check(c.id, c.id == id);
    }
}

void* plat_dialog_window(plat_dialog* d) { return d; }

int plat_open_document(void*, const char* path) { return page_open(path); }

// The page's sound panel has been answered with OK: its choice is kept for the music player. The panel
// offers sound on or off and the device's buffer; the browser's own output and rate are used.
int plat_sound_setup(void*)
{
    int none = 0, buffer_frames = 0;
    if (!page_sound_choice(&none, &buffer_frames)) return 0;
    plat_sound_choice choice = plat_music_choice();
    choice.device.clear();
    choice.none = none != 0;
    if (buffer_frames >= 256 && buffer_frames <= 16384) choice.buffer_frames = buffer_frames;
    plat_music_keep_choice(choice);
    return 1;
}
