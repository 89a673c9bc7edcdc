// The music layer: the module played by the player, its sync marks recorded in the sync table.
#pragma once
#include <cstdint>

#include "common/sync.h"

// Starts the sound system. 1 on success.
int music_startup();
// The interactive sound set-up, owned by the given window; 1 when the user completed it.
int music_configure(void* window);
// Loads the module file (detect: find the sound device by itself rather than use a configured one) and
// clears the sync table. 1 on success.
int music_load(const char* file_name, int detect);
// Starts playing (at the part chosen with music_start_at_part), marks going to sync_callback. 1 on success.
int music_play();
// Lets the player report due marks. 1 on success.
int music_poll();
// Stops playing and closes the sound system. 1 on success.
int music_stop();
// The player's reason for the last failure.
const char* music_error_text();
// Makes music_play start where part n (0..6) begins: at the module's start, or at its n-th mark 1. 0 when
// the module has no such mark.
int music_start_at_part(int n);
// Where part n (0..6) begins in the music, in seconds from its start; -1 when the module has no such part.
double music_part_seconds(int n);
// Started at a part, on its first frame (clock first_clock): the sync table as the whole show has it there,
// every mark heard before stamped with the clock it was heard at, and reported where the main loop (mark 1)
// or a part before this one took it. takes[p]: the marks part p takes with sync_fired on each of its
// frames (bit n for mark n).
void music_heard_before_start(int32_t first_clock, const unsigned* takes);
