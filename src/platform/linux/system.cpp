// The Linux system's services: the program's folder, folders and paths, shell commands, and the processor
// time a virtual machine's host kept.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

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

int plat_make_dir(const char* path)
{
    struct stat st;
    if (mkdir(path, 0777) == 0) return 1;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

std::string plat_absolute_path(const char* path)
{
    char resolved[PATH_MAX];
    if (!realpath(path, resolved)) {
        std::perror(path);
        return "";
    }
    return resolved;
}

FILE* plat_pipe_open(const char* command) { return popen(command, "w"); }

int plat_pipe_close(FILE* pipe) { return pclose(pipe); }

int plat_run(const char* command) { return std::system(command); }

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
