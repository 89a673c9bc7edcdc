// Uncompressed true-colour TGA pictures (16, 24 and 32 bits, any origin corner) read into pixmaps.
#pragma once
#include "image/pixmap.h"

// Reads the named file through the file system into a new top-left-origin pixmap; null on failure with
// tga_error set (1 not found, 2 unsupported or damaged, 4 no memory; 0 when the pixmap could not be made).
pixmap* tga_load(const char* name);
// The message for the current error code, "[TGA]: ..."; the code is kept.
const char* tga_message();
extern int tga_error;
