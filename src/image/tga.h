// Uncompressed true-colour TGA pictures (16, 24 and 32 bits, any origin corner) read into pixmaps.
#pragma once
#include "image/pixmap.h"

// Reads the named file through the file system into a new top-left-origin pixmap; null on failure with
// tga_error set (TGA_OK when the pixmap itself could not be made) and nothing left allocated.
pixmap* tga_load(const char* name);
// The message for the current error code, "[TGA]: ..."; the code is kept.
const char* tga_message();
extern int tga_error;
enum tga_error_code {
    TGA_OK, TGA_NOT_FOUND, TGA_UNSUPPORTED,  // unsupported or damaged
    TGA_PIXMAP_FAILED, TGA_NO_MEMORY, TGA_WRITE_FAILED, TGA_OPEN_FAILED, TGA_ERROR_COUNT
};
