// Sync marks of the music: 256 slots that the player's callback fills and the main thread queries.
#pragma once
#include <cstdint>

// Records that mark value fired now (stamped with clock_ms); second and third are kept as given.
// Called by the music player, possibly on its own thread.
void sync_callback(uint32_t value, uint32_t second, uint32_t third);
// 1 once for each firing of mark n not yet reported, else 0.
int sync_fired(int n);
// Whether mark n fired less than window_ms ago (clock_ms minus its stamp, stored through elapsed when
// given); 0 and elapsed untouched when it never fired. Does not count as reporting it.
int sync_recent(int n, int window_ms, int32_t* elapsed);
// A mark heard before the show started where it did (at a part): fired at clock time `time`, and already
// reported by sync_fired when `reported`, as the whole show would have it there.
void sync_heard_before(uint32_t value, int32_t time, bool reported);
// Forgets every mark (a newly loaded module starts with none fired).
void sync_clear();
