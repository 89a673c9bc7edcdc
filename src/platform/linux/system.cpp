// The Linux system's services: signals, the display server's connection, the program's folder, the user's
// pictures folder, other programs, the mouse, memory, and the processor time a virtual machine's host kept.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/system.h"

namespace {

volatile sig_atomic_t quit_requested = 0;

void on_quit(int) { quit_requested = 1; }

void on_continue(int) { clock_continued(); }

// The display server went away (its connection broke): nothing more can be shown, and every further
// call to it would fail again. One line says so and the program ends at once, skipping the clean-ups
// that would talk to the server; the system releases the sound device with the process.
int on_display_lost(Display* display)
{
    const char* name = display ? DisplayString(display) : nullptr;
    char line[256];
    const int n = std::snprintf(line, sizeof line, "velmora: the display %s went away; the show ends\n",
                                name && *name ? name : "server");
    if (n > 0) (void)!write(2, line, static_cast<size_t>(n < static_cast<int>(sizeof line) ? n : sizeof line - 1));
    _exit(1);
}

} // namespace

void plat_start()
{
    struct sigaction quit {};
    quit.sa_handler = on_quit;
    sigemptyset(&quit.sa_mask);
    // The first request ends the show as Escape does; a second one, should the first go unheard, ends the
    // program the system's way.
    quit.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &quit, nullptr);
    struct sigaction cont {};
    cont.sa_handler = on_continue;
    sigemptyset(&cont.sa_mask);
    cont.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &cont, nullptr);
    XSetIOErrorHandler(on_display_lost);
}

int plat_quit_requested() { return quit_requested ? 1 : 0; }

void system_raise_audio_thread()
{
    // A modest real-time priority where the process may have one (its limits, or root); else the
    // highest share among ordinary threads that it may take.
    sched_param param{};
    param.sched_priority = 10;
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) return;
    const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
    for (int nice = -10; nice < 0; nice += 5)
        if (setpriority(PRIO_PROCESS, thread, nice) == 0) return;
}

void plat_enter_program_dir()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = 0;
    std::string dir(path);
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return;
    dir.resize(slash == 0 ? 1 : slash);
    // Installed, the program sits in bin/ and its data in share/velmora/ beside it: go there when the
    // archive is not next to the program.
    struct stat st;
    std::string shared = dir + "/../share/velmora";
    if (stat((dir + "/data.wef").c_str(), &st) != 0 && stat((shared + "/data.wef").c_str(), &st) == 0)
        dir = shared;
    if (chdir(dir.c_str()) != 0) std::perror(dir.c_str());
}

const char* plat_path_separators() { return "/"; }

std::string plat_find_program(const char* name)
{
    // The program's own folder first, then each folder of the PATH as the shell looks (an empty entry is
    // the current folder).
    std::string folders;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = 0;
        if (const char* slash = std::strrchr(self, '/')) folders.assign(self, slash == self ? 1 : slash - self) += ':';
    }
    const char* path = std::getenv("PATH");
    folders += path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        size_t colon = folders.find(':', start);
        if (colon == std::string::npos) colon = folders.size();
        std::string folder = folders.substr(start, colon - start);
        std::string file = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat st;
        if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return file;
        start = colon + 1;
    }
    return "";
}

namespace {
// The programs started with a pipe, by their stream.
std::vector<std::pair<FILE*, pid_t>> piped;
} // namespace

FILE* plat_pipe_open(const std::string& program, const std::vector<std::string>& args, const char* log_path)
{
    // A program that ends early must not end this one: writing to its pipe then fails instead (EPIPE).
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_path, O_WRONLY | O_CREAT | O_APPEND, 0666);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The program gets the default handling of a broken pipe back, and none of the blocked signals.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &set);
    sigemptyset(&set);
    posix_spawnattr_setsigmask(&attributes, &set);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[0]);
    FILE* stream = failed ? nullptr : fdopen(fds[1], "wb");
    if (!stream) {
        close(fds[1]);
        if (!failed) waitpid(pid, nullptr, 0);
        return nullptr;
    }
    piped.emplace_back(stream, pid);
    return stream;
}

int plat_pipe_close(FILE* pipe)
{
    auto it = std::find_if(piped.begin(), piped.end(), [&](const auto& p) { return p.first == pipe; });
    if (it == piped.end()) return -1;
    pid_t pid = it->second;
    piped.erase(it);
    std::fclose(pipe);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int plat_run(const std::string& program, const std::vector<std::string>& args, const char* log_path)
{
    FILE* pipe = plat_pipe_open(program, args, log_path);
    return pipe ? plat_pipe_close(pipe) : -1;
}

int system_mouse_present()
{
    // The kernel's list of input devices: a mouse has a "mouseN" handler ("H: Handlers=mouse0 event3").
    std::FILE* f = std::fopen("/proc/bus/input/devices", "r");
    if (!f) return 0;
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "H: Handlers=", 12) == 0)
            for (const char* p = std::strstr(line, "mouse"); p && !found; p = std::strstr(p + 1, "mouse"))
                found = (p == line + 12 || p[-1] == ' ' || p[-1] == '=') && p[5] >= '0' && p[5] <= '9';
    std::fclose(f);
    return found ? 1 : 0;
}

double plat_stolen_seconds()
{
    // The first line of /proc/stat sums every processor: user nice system idle iowait irq softirq steal ...,
    // in ticks of the system's clock.
    FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return -1;
    unsigned long long v[8] = {};
    int n = std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                        &v[6], &v[7]);
    std::fclose(f);
    long ticks = sysconf(_SC_CLK_TCK);
    if (n != 8 || ticks <= 0) return -1;
    return static_cast<double>(v[7]) / static_cast<double>(ticks);
}

long plat_peak_memory_kb()
{
    // The resident set's high-water mark, "VmHWM:  1234 kB" in the process's status.
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

void plat_peak_memory_reset()
{
    // Writing 5 to clear_refs sets the high-water mark back to the memory held now.
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

std::string plat_pictures_dir()
{
    // The desktop's own word for it: the environment, else the user's folders file
    // (XDG_PICTURES_DIR="$HOME/Pictures"), else the home folder.
    const char* home = std::getenv("HOME");
    std::string dir;
    if (const char* env = std::getenv("XDG_PICTURES_DIR")) dir = env;
    if (dir.empty() && home) {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        std::string file = (config && *config ? std::string(config) : std::string(home) + "/.config") + "/user-dirs.dirs";
        if (FILE* f = std::fopen(file.c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, f)) {
                std::string l(line);
                const std::string key = "XDG_PICTURES_DIR=\"";
                if (l.compare(0, key.size(), key) != 0) continue;
                std::string value = l.substr(key.size(), l.find('"', key.size()) - key.size());
                if (value.compare(0, 5, "$HOME") == 0) value = std::string(home) + value.substr(5);
                dir = value;
            }
            std::fclose(f);
        }
    }
    struct stat st;
    if (!dir.empty() && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return dir;
    return home ? home : "";
}
