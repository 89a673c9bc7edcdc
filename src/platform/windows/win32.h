// Inside the Windows platform files: text in the program's UTF-8 and in Windows' UTF-16, and dialog
// templates written in memory, as a resource compiler would lay them out.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// UTF-8 to UTF-16 and back; invalid sequences become U+FFFD.
std::wstring win_wide(const char* text);
std::string win_utf8(const wchar_t* text);
// The system's text for an error code (GetLastError), without the line break at its end.
std::string win_error_text(DWORD code);

// A dialog template (DLGTEMPLATE followed by its DLGITEMTEMPLATEs) for DialogBoxIndirectParamW. Positions
// and sizes are in dialog units; the font is set with DS_SETFONT.
class win_dialog_template {
public:
    // The dialog itself: styles, client size, caption and font (family and size in points).
    win_dialog_template(DWORD style, DWORD ex_style, int w, int h, const char* caption, const char* font, int points);
    // One control of a predefined class (0x0080 button, 0x0081 edit, 0x0082 static, 0x0085 combo box). The
    // control id is kept to its low 16 bits, as the template stores it.
    void add(WORD class_atom, DWORD style, int x, int y, int w, int h, int id, const char* text);
    // The template, valid while this object lives and is not added to.
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void put_dword(DWORD v);
    void put_text(const char* text);
    std::vector<WORD> words_;  // WORD-sized cells; the buffer itself is aligned for DWORDs
};

// Atoms of the predefined window classes a template may name.
enum : WORD { WIN_BUTTON = 0x0080, WIN_STATIC = 0x0082, WIN_COMBOBOX = 0x0085 };
