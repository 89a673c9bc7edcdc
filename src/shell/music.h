// The music layer: the module played by the player, its sync marks recorded in the sync table.
#pragma once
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
// Makes music_play start where part n (1..6) begins: at its n-th mark 1. 0 when the module has no such mark.
int music_start_at_part(int n);
