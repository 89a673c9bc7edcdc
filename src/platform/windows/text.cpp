// Text conversions and in-memory dialog templates for the Windows platform files.
#include "platform/windows/win32.h"

// Two calls: the first, with length -1, only counts the UTF-16 units including the terminator, and
// the second fills a string of that size. Null, empty or uncountable input gives an empty string.
std::wstring win_wide(const char* text)
{
    if (!text || !*text) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));  // the count included the terminating zero
    return out;
}

// Mirrors win_wide: it counts the UTF-8 bytes with the terminator, fills a string of that size,
// then drops the terminator.
std::string win_utf8(const wchar_t* text)
{
    if (!text || !*text) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::string win_error_text(DWORD code)
{
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer argument, hence the cast of &buffer, and it is freed with LocalFree below. A code
    // without system text falls back to "error " and the number, e.g. "error 1234".
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = n && buffer ? win_utf8(buffer) : "error " + std::to_string(code);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

win_dialog_template::win_dialog_template(DWORD style, DWORD ex_style, int w, int h, const char* caption,
                                         const char* font, int points)
{
    put_dword(style | DS_SETFONT);
    put_dword(ex_style);
    words_.push_back(0);  // the number of controls, counted by add()
    // Position 0, 0, then the size; each value is kept to 16 bits through short, so -1 is stored
    // as 0xFFFF.
    for (int v : {0, 0, w, h}) words_.push_back(static_cast<WORD>(static_cast<short>(v)));
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the predefined dialog class
    put_text(caption);
    words_.push_back(static_cast<WORD>(points));
    put_text(font);
}

void win_dialog_template::add(WORD class_atom, DWORD style, int x, int y, int w, int h, int id, const char* text)
{
    if (words_.size() % 2) words_.push_back(0);  // each control starts on a DWORD boundary
    put_dword(style);
    put_dword(0);
    for (int v : {x, y, w, h}) words_.push_back(static_cast<WORD>(static_cast<short>(v)));
    words_.push_back(static_cast<WORD>(id));
    // 0xFFFF says the next word is a class atom instead of a class name.
    words_.push_back(0xFFFF);
    words_.push_back(class_atom);
    put_text(text);
    words_.push_back(0);  // no creation data
    ++words_[4];          // the control count follows the two styles
}

void win_dialog_template::put_dword(DWORD v)
{
    // Low word first, the order DWORDs have in the template.
    words_.push_back(static_cast<WORD>(v & 0xFFFF));
    words_.push_back(static_cast<WORD>(v >> 16));
}

// Null or empty text gives just the terminating zero word.
void win_dialog_template::put_text(const char* text)
{
    std::wstring w = win_wide(text);
    words_.insert(words_.end(), w.begin(), w.end());
    words_.push_back(0);
}
