// The sound set-up on Win32: a modal dialog, owned by the window that asked for it, choosing the output
// device, mixing rate and buffer size for the music player, kept in memory for this run of the program.
#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/platform.h"
#include "platform/windows/win32.h"

namespace {

constexpr int rates[] = {22050, 32000, 44100, 48000};
constexpr int buffers[] = {256, 512, 1024, 2048, 4096};
enum { ID_DEVICE = 101, ID_RATE = 102, ID_BUFFER = 103 };

// What the dialog starts from and the devices it lists.
struct sound_dialog {
    plat_sound_choice choice;
    std::vector<std::string> devices;
};

template <size_t N>
int index_of(const int (&values)[N], int value, int fallback)
{
    for (size_t i = 0; i < N; ++i)
        if (values[i] == value) return static_cast<int>(i);
    return fallback;
}

void add_item(HWND dialog, int id, const std::string& text)
{
    SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win_wide(text.c_str()).c_str()));
}

int selected(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0)); }

// Fills the lists: devices (the system's default first, then each one the sound system names, "No sound"
// last), rates and buffer sizes, each showing the choice kept last.
void fill(HWND dialog, const sound_dialog& s)
{
    add_item(dialog, ID_DEVICE, "Default device");
    int active = 0;
    for (size_t i = 0; i < s.devices.size(); ++i) {
        add_item(dialog, ID_DEVICE, s.devices[i]);
        if (!s.choice.none && s.devices[i] == s.choice.device) active = static_cast<int>(i) + 1;
    }
    add_item(dialog, ID_DEVICE, "No sound");
    if (s.choice.none) active = static_cast<int>(s.devices.size()) + 1;
    SendDlgItemMessageW(dialog, ID_DEVICE, CB_SETCURSEL, static_cast<WPARAM>(active), 0);
    for (int r : rates) add_item(dialog, ID_RATE, std::to_string(r) + " Hz");
    SendDlgItemMessageW(dialog, ID_RATE, CB_SETCURSEL, static_cast<WPARAM>(index_of(rates, s.choice.rate, 3)), 0);
    for (int b : buffers) add_item(dialog, ID_BUFFER, std::to_string(b) + " frames");
    SendDlgItemMessageW(dialog, ID_BUFFER, CB_SETCURSEL,
                        static_cast<WPARAM>(index_of(buffers, s.choice.buffer_frames, 2)), 0);
}

// OK keeps the lists' choice for the music player and ends with 1; Cancel, Escape and the close box end
// with 0 and change nothing.
INT_PTR CALLBACK sound_messages(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lparam);
        fill(dialog, *reinterpret_cast<const sound_dialog*>(lparam));
        SetTimer(dialog, 1, 100, nullptr);  // looks for a request of the system to end the program
        return TRUE;  // the device list, the first tab stop, gets the focus
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        if (id == IDOK) {
            const auto& s = *reinterpret_cast<const sound_dialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
            int d = selected(dialog, ID_DEVICE), r = selected(dialog, ID_RATE), b = selected(dialog, ID_BUFFER);
            int device_count = static_cast<int>(s.devices.size());
            plat_sound_choice chosen;
            chosen.none = d == device_count + 1;
            chosen.device = d >= 1 && d <= device_count ? s.devices[static_cast<size_t>(d - 1)] : "";
            chosen.rate = rates[r >= 0 && r < static_cast<int>(std::size(rates)) ? r : 3];
            chosen.buffer_frames = buffers[b >= 0 && b < static_cast<int>(std::size(buffers)) ? b : 2];
            plat_music_keep_choice(chosen);
            EndDialog(dialog, 1);
        } else if (id == IDCANCEL) {
            EndDialog(dialog, 0);
        }
        return TRUE;
    }
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_TIMER:
        if (plat_quit_requested()) EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int plat_sound_setup(void* owner)
{
    plat_toolkit_start();
    sound_dialog s{plat_music_choice(), plat_music_devices()};
    win_dialog_template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 200, 83, "Sound set-up",
                          "MS Sans Serif", 8);
    // A label with a mnemonic before each list: Alt and the letter go to the list after it.
    const DWORD label = WS_CHILD | WS_VISIBLE | SS_LEFT;
    const DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    t.add(WIN_STATIC, label, 7, 9, 60, 8, -1, "Output &device");
    t.add(WIN_COMBOBOX, list, 70, 7, 123, 100, ID_DEVICE, "");
    t.add(WIN_STATIC, label, 7, 27, 60, 8, -1, "Sample &rate");
    t.add(WIN_COMBOBOX, list, 70, 25, 123, 80, ID_RATE, "");
    t.add(WIN_STATIC, label, 7, 45, 60, 8, -1, "&Buffer");
    t.add(WIN_COMBOBOX, list, 70, 43, 123, 80, ID_BUFFER, "");
    t.add(WIN_BUTTON, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 89, 62, 50, 14, IDOK, "&OK");
    t.add(WIN_BUTTON, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 143, 62, 50, 14, IDCANCEL, "&Cancel");
    INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), static_cast<HWND>(owner),
                                             sound_messages, reinterpret_cast<LPARAM>(&s));
    return result == 1 ? 1 : 0;
}
