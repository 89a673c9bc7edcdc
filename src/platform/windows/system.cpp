// The Windows system's services: requests to end from a console, the program's folder, folders and paths,
// shell commands, the feeding thread's priority. Windows keeps no count of the processor time a virtual
// machine's host took, and a process's peak memory cannot be measured afresh for each run.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/system.h"
#include "platform/windows/win32.h"

namespace {

volatile LONG quit_requested = 0;

// Ctrl+C, Ctrl+Break, the console closing, log-off and shut-down, for a program started from a console:
// the show ends as on Escape.
BOOL WINAPI on_console(DWORD)
{
    InterlockedExchange(&quit_requested, 1);
    return TRUE;
}

// The path of the running executable; empty when the system does not give it.
std::wstring program_path()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);  // cut short: ask again with more room
    }
}

// A path as the system writes it for people: the "\\?\" prefix of long paths taken off.
std::wstring plain_path(std::wstring path)
{
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
    if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

} // namespace

void plat_enter_program_dir()
{
    std::wstring dir = program_path();
    size_t slash = dir.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return;
    // "C:\velmora.exe" lives in "C:\", not in "C:" (the drive's current folder).
    dir.resize(slash > 0 && dir[slash - 1] == L':' ? slash + 1 : slash);
    if (!SetCurrentDirectoryW(dir.c_str()))
        std::fprintf(stderr, "%s: %s\n", win_utf8(dir.c_str()).c_str(), win_error_text(GetLastError()).c_str());
}

int plat_make_dir(const char* path)
{
    std::wstring w = win_wide(path);
    if (CreateDirectoryW(w.c_str(), nullptr)) return 1;
    DWORD attributes = GetFileAttributesW(w.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

std::string plat_absolute_path(const char* path)
{
    std::wstring w = win_wide(path);
    // The path of what is opened, links and junctions followed; folders open with backup semantics.
    HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "%s: %s\n", path, win_error_text(GetLastError()).c_str());
        return "";
    }
    std::wstring resolved(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, resolved.data(), static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED);
    if (n >= resolved.size()) {
        resolved.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, resolved.data(), static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED);
    }
    DWORD error = GetLastError();
    CloseHandle(h);
    if (n == 0 || n >= resolved.size()) {
        // The system could not say where the file is: the plain absolute form of its name.
        DWORD m = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
        std::wstring full(m, L'\0');
        if (m == 0 || GetFullPathNameW(w.c_str(), m, full.data(), nullptr) == 0) {
            std::fprintf(stderr, "%s: %s\n", path, win_error_text(n == 0 ? error : GetLastError()).c_str());
            return "";
        }
        full.resize(wcslen(full.c_str()));
        return win_utf8(full.c_str());
    }
    resolved.resize(n);
    return win_utf8(plain_path(resolved).c_str());
}

// Commands go to the command interpreter; the stream to the command is binary (no line-end translation).
FILE* plat_pipe_open(const char* command) { return _wpopen(win_wide(command).c_str(), L"wb"); }

int plat_pipe_close(FILE* pipe) { return _pclose(pipe); }

int plat_run(const char* command) { return _wsystem(win_wide(command).c_str()); }

double plat_stolen_seconds() { return -1; }

void plat_start() { SetConsoleCtrlHandler(on_console, TRUE); }

int plat_quit_requested() { return InterlockedCompareExchange(&quit_requested, 0, 0) ? 1 : 0; }

long plat_peak_memory_kb() { return -1; }

void plat_peak_memory_reset() {}

void system_raise_audio_thread() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL); }

std::string plat_pictures_dir()
{
    // The user's Pictures folder, else the profile folder.
    PWSTR path = nullptr;
    std::string dir;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &path)) && path) dir = win_utf8(path);
    CoTaskMemFree(path);
    if (dir.empty())
        if (const char* profile = std::getenv("USERPROFILE")) dir = profile;
    return dir;
}
