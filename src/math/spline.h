// Keyed animation tracks of up to 32 float channels, interpolated with Kochanek-Bartels tangents.
#pragma once
#include <cstdint>

constexpr int SPLINE_MAX_CHANNELS = 32;

struct spline_key {
    spline_key* prev;  // the first key points to itself
    spline_key* next;  // the last key points to itself
    float time;
    float tension, bias, continuity;
    float value[SPLINE_MAX_CHANNELS];
};

struct spline_track {
    float end_time;   // the largest key time added
    int32_t channels; // 1..32
    float value[SPLINE_MAX_CHANNELS];  // the last evaluation
    int32_t key_count;
    spline_key* first;
};

// A track of n channels holding one all-zero key at time 0; null when n is outside 1..32 or memory runs out.
spline_track* spline_create(int channels);
// The key at time t: the existing one, or a new zeroed key linked after the last key not later than t.
// Null when memory runs out.
spline_key* spline_add_key(spline_track* track, float t);
// Writes the track's values at time t into track->value. Returns 1.
int spline_eval(spline_track* track, float t);
// Loads a .sp file through the file system; null on failure with nothing left allocated (malformed numbers
// are fatal parse errors).
spline_track* spline_load(const char* name);
// Frees a track with all its keys; null is allowed.
void spline_release(spline_track* track);
