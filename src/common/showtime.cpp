/*
 * Storage for the show clock, beat length and spare frame.
 */
#include "common/showtime.h"

int32_t clock_ms = 0;
int32_t beat_ms = 0;
pixmap* spare_frame = nullptr;
