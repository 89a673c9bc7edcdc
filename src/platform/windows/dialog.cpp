// Dialogs on Win32: a modal dialog made from an in-memory template written from the control table (ids,
// texts, places and sizes in dialog units, styles), whose messages go to the caller's procedure; and the
// shell's "open" for documents.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <vector>

#include "platform/dialog.h"
#include "platform/platform.h"
#include "platform/windows/win32.h"

struct plat_dialog {
    HWND window = nullptr;
    plat_dialog_proc procedure = nullptr;
    void* user = nullptr;
    const plat_dialog_template* layout = nullptr;
    std::vector<HBITMAP> pictures;  // loaded for the picture controls, deleted when the dialog is gone
};

namespace {

// The window styles of a control of the table.
DWORD control_style(const plat_control& c)
{
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (c.style & PLAT_TABSTOP) style |= WS_TABSTOP;
    if (c.style & PLAT_GROUP) style |= WS_GROUP;
    switch (c.kind) {
    case PLAT_BUTTON: return style | BS_PUSHBUTTON;
    case PLAT_DEFAULT_BUTTON: return style | BS_DEFPUSHBUTTON;
    case PLAT_RADIO: return style | BS_AUTORADIOBUTTON;
    case PLAT_LABEL: return style | SS_LEFT;
    case PLAT_PICTURE: return style | SS_BITMAP | ((c.style & PLAT_NOTIFY) ? SS_NOTIFY : 0);
    }
    return style;
}

// A picture control names its picture file in its text: the bitmap is loaded from that file and set once
// the control exists; the control takes the picture's own size. A picture that does not load leaves the
// place empty.
void load_pictures(plat_dialog* d)
{
    for (int i = 0; i < d->layout->count; ++i) {
        const plat_control& c = d->layout->controls[i];
        if (c.kind != PLAT_PICTURE) continue;
        HANDLE image = LoadImageW(nullptr, win_wide(c.text).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
        if (!image) {
            std::fprintf(stderr, "velmora: %s: %s\n", c.text, win_error_text(GetLastError()).c_str());
            continue;
        }
        d->pictures.push_back(static_cast<HBITMAP>(image));
        SendDlgItemMessageW(d->window, c.id, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
    }
}

// The template's sizes were made for one font and the system may draw the dialog with another: a label or
// radio button whose text comes out wider than the template gives it is widened to fit, as far as the
// dialog's right margin, so that no word of it is cut off. The controls are the dialog's children in the
// template's order.
void fit_texts(plat_dialog* d)
{
    HDC dc = GetDC(d->window);
    HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(d->window, WM_GETFONT, 0, 0)));
    RECT client{}, margin{0, 0, 4, 0};
    GetClientRect(d->window, &client);
    MapDialogRect(d->window, &margin);
    HWND child = GetWindow(d->window, GW_CHILD);
    for (int i = 0; i < d->layout->count && child; ++i, child = GetWindow(child, GW_HWNDNEXT)) {
        const plat_control& c = d->layout->controls[i];
        if (c.kind != PLAT_LABEL && c.kind != PLAT_RADIO) continue;
        RECT text{};
        DrawTextW(dc, win_wide(c.text).c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
        int need = text.right + (c.kind == PLAT_RADIO ? GetSystemMetrics(SM_CXMENUCHECK) + 6 : 0);
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, d->window, reinterpret_cast<POINT*>(&r), 2);
        int room = client.right - margin.right - r.left;
        if (r.right - r.left < need && r.right - r.left < room)
            SetWindowPos(child, nullptr, 0, 0, need < room ? need : room, r.bottom - r.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SelectObject(dc, old_font);
    ReleaseDC(d->window, dc);
}

// The timer that looks for a request of the system to end the program.
constexpr UINT_PTR QUIT_WATCH = 1;

// Forwards the dialog's messages to the caller's procedure: its creation, every command (a click, Enter as
// the default button's command, Escape as command 2) and the close box as command 2.
INT_PTR CALLBACK dialog_messages(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_INITDIALOG) {
        auto* d = reinterpret_cast<plat_dialog*>(lparam);
        d->window = window;
        SetWindowLongPtrW(window, DWLP_USER, lparam);
        load_pictures(d);
        fit_texts(d);
        d->procedure(d, PLAT_DIALOG_INIT, 0, 0, d->user);
        // A request of the system to end the program closes the dialog as its close box does.
        SetTimer(window, QUIT_WATCH, 100, nullptr);
        return TRUE;  // the first tab stop gets the focus
    }
    auto* d = reinterpret_cast<plat_dialog*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!d) return FALSE;
    switch (message) {
    case WM_COMMAND:
        d->procedure(d, PLAT_DIALOG_COMMAND, wparam, lparam, d->user);
        return TRUE;
    case WM_CLOSE:
        d->procedure(d, PLAT_DIALOG_COMMAND, PLAT_CANCEL, 0, d->user);
        return TRUE;
    case WM_TIMER:
        if (wparam == QUIT_WATCH && plat_quit_requested()) {
            KillTimer(window, QUIT_WATCH);
            d->procedure(d, PLAT_DIALOG_COMMAND, PLAT_CANCEL, 0, d->user);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int plat_toolkit_start()
{
    static bool started = false;
    if (!started) {
        // Themed controls where the program's manifest asks for them; the shell's "open" wants COM on the
        // thread that calls it.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        started = true;
    }
    return 1;
}

intptr_t plat_dialog_run(const plat_dialog_template& t, plat_dialog_proc procedure, void* user)
{
    plat_toolkit_start();
    // A pop-up with caption, system menu and modal frame, centred on the screen, with a tool window's frame.
    win_dialog_template layout(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, WS_EX_TOOLWINDOW, t.w,
                               t.h, t.caption, t.font, t.points);
    for (int i = 0; i < t.count; ++i) {
        const plat_control& c = t.controls[i];
        bool is_static = c.kind == PLAT_LABEL || c.kind == PLAT_PICTURE;
        // A picture's text is the file it shows, not a resource of the program: the template leaves it empty.
        layout.add(is_static ? WIN_STATIC : WIN_BUTTON, control_style(c), c.x, c.y, c.w, c.h, c.id,
                   c.kind == PLAT_PICTURE ? "" : c.text);
    }
    plat_dialog d;
    d.procedure = procedure;
    d.user = user;
    d.layout = &t;
    INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.get(), nullptr, dialog_messages,
                                             reinterpret_cast<LPARAM>(&d));
    DWORD error = result == -1 ? GetLastError() : 0;
    for (HBITMAP picture : d.pictures) DeleteObject(picture);
    if (result == -1) {
        std::fprintf(stderr, "velmora: cannot show the dialog \"%s\": %s\n", t.caption, win_error_text(error).c_str());
        return -1;
    }
    return result;
}

void plat_dialog_end(plat_dialog* d, intptr_t result) { EndDialog(d->window, result); }

void plat_dialog_check_radio(plat_dialog* d, int first, int last, int id)
{
    // Sets the buttons' check marks only: no command comes of it.
    CheckRadioButton(d->window, first, last, id);
}

void* plat_dialog_window(plat_dialog* d) { return d->window; }

int plat_open_document(void* owner, const char* path)
{
    plat_toolkit_start();
    std::string absolute = plat_absolute_path(path);
    if (absolute.empty()) return 0;
    // The shell's "open" verb: no parameters, no working directory, shown normally. Values above 32 mean
    // the request was made.
    HINSTANCE done = ShellExecuteW(static_cast<HWND>(owner), L"open", win_wide(absolute.c_str()).c_str(), nullptr,
                                   nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(done) <= 32) {
        std::fprintf(stderr, "velmora: cannot open %s: %s\n", absolute.c_str(), win_error_text(GetLastError()).c_str());
        return 0;
    }
    return 1;
}
