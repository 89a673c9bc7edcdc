/*
 * File-system and process services for a POSIX host: moving into the directory holding the
 * program's data, making directories, resolving absolute paths, writing 8-bit RGB pictures as PNG
 * through libpng, and running shell commands or pipes to them. Failures give 0 or an empty string,
 * with the system's reason on standard error where perror is called.
 */
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

void plat_enter_program_dir()
{
    char path[PATH_MAX];
    // readlink does not end the path with a zero byte, so one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = 0;
    std::string dir(path);
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return;
    // A program in / keeps "/" as its directory.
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
    // An existing directory at the path also counts as success.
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

int plat_write_png(const char* path, const uint8_t* rgb, int width, int height)
{
    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, and both structs and the file are
    // released then.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return 0;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

FILE* plat_pipe_open(const char* command) { return popen(command, "w"); }

int plat_pipe_close(FILE* pipe) { return pclose(pipe); }

int plat_run(const char* command) { return std::system(command); }
