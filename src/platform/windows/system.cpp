// The Windows system's services: requests to end from a console, the program's folder, folders and paths,
// other programs, the mouse, the feeding thread's priority. Windows keeps no count of the processor time a
// virtual machine's host took, and a process's peak memory cannot be measured afresh for each run.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// One argument of a command line, written so that the C runtime's parser of the started program reads it
// back unchanged: quoted when it holds a blank or a quote, a quote inside escaped with a backslash, and
// backslashes doubled where a quote follows them.
std::wstring quoted_argument(const std::wstring& a)
{
    if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) return a;
    std::wstring q = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : a) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        q += c;
    }
    q.append(2 * backslashes, L'\\');
    return q + L"\"";
}

// The programs started with a pipe: their stream and their process.
struct child {
    FILE* stream;
    HANDLE process;
};
std::vector<child> piped;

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

const char* plat_path_separators() { return "\\/"; }

std::string plat_find_program(const char* name)
{
    std::wstring file = win_wide(name);
    if (file.size() < 4 || _wcsicmp(file.c_str() + file.size() - 4, L".exe") != 0) file += L".exe";
    // The program's own folder first, as the system itself looks, then each folder of the PATH (an entry
    // may be quoted).
    std::vector<std::wstring> folders;
    std::wstring self = program_path();
    size_t slash = self.find_last_of(L"\\/");
    if (slash != std::wstring::npos) folders.push_back(self.substr(0, slash));
    DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring path(n, L'\0');
    if (n == 0 || GetEnvironmentVariableW(L"PATH", path.data(), n) >= n) path.clear();
    path.resize(wcslen(path.c_str()));
    for (size_t start = 0; start < path.size();) {
        size_t semicolon = path.find(L';', start);
        if (semicolon == std::wstring::npos) semicolon = path.size();
        std::wstring folder = path.substr(start, semicolon - start);
        folder.erase(std::remove(folder.begin(), folder.end(), L'"'), folder.end());
        if (!folder.empty()) folders.push_back(folder);
        start = semicolon + 1;
    }
    for (const std::wstring& folder : folders) {
        std::wstring candidate = folder + (folder.back() == L'\\' || folder.back() == L'/' ? L"" : L"\\") + file;
        DWORD attributes = GetFileAttributesW(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return win_utf8(candidate.c_str());
    }
    return "";
}

FILE* plat_pipe_open(const std::string& program, const std::vector<std::string>& args, const char* log_path)
{
    // The program inherits the pipe's reading end and the log, nothing it could keep open by mistake: this
    // end of the pipe is not inherited, or the program would never see the end of its input.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return nullptr;
    SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE log = CreateFileW(win_wide(log_path).c_str(), FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    std::wstring file = win_wide(program.c_str());
    std::wstring line = quoted_argument(file);
    for (const std::string& a : args) line += L" " + quoted_argument(win_wide(a.c_str()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read_end;
    startup.hStdOutput = startup.hStdError = log;
    PROCESS_INFORMATION process{};
    // A console program started from this windowed one would open a console window of its own: none.
    bool started = log != INVALID_HANDLE_VALUE &&
                   CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                  &startup, &process);
    CloseHandle(read_end);
    if (log != INVALID_HANDLE_VALUE) CloseHandle(log);
    if (!started) {
        CloseHandle(write_end);
        return nullptr;
    }
    CloseHandle(process.hThread);
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY | _O_BINARY);
    FILE* stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (!stream) {
        if (fd >= 0) _close(fd);
        else CloseHandle(write_end);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        return nullptr;
    }
    piped.push_back({stream, process.hProcess});
    return stream;
}

int plat_pipe_close(FILE* pipe)
{
    auto it = std::find_if(piped.begin(), piped.end(), [&](const child& c) { return c.stream == pipe; });
    if (it == piped.end()) return -1;
    HANDLE process = it->process;
    piped.erase(it);
    std::fclose(pipe);
    DWORD code = 0;
    bool ended = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return ended ? static_cast<int>(code) : -1;
}

int plat_run(const std::string& program, const std::vector<std::string>& args, const char* log_path)
{
    FILE* pipe = plat_pipe_open(program, args, log_path);
    return pipe ? plat_pipe_close(pipe) : -1;
}

int system_mouse_present() { return GetSystemMetrics(SM_MOUSEPRESENT) ? 1 : 0; }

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
