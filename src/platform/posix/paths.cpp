// Folders and paths on a POSIX file system (the Linux desktop's, and a browser's in-memory one).
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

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
