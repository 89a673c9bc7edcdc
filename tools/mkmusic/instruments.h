// The instruments of the show's module, synthesised: drums and noises at 44100 Hz, pitched single cycles
// with one band-limited sample per octave, and a long detuned pad, all looped at 44100 Hz.
#pragma once
#include <vector>

#include "xm.h"

// Instrument numbers of the module (1-based, in the order instruments() makes them).
enum {
    KICK = 1, SNARE, HAT, OPEN_HAT, CLAP, CRASH, BASS, PAD, LEAD, ECHO, PLUCK, SUB, RISER, LEAD_DOUBLE,
    INSTRUMENT_COUNT = LEAD_DOUBLE
};

// The mix: each instrument's default volume (0..64), indexed by instrument number. Notes played at full
// strength leave the volume column empty; accents, ghosts and fades give a fraction of this.
constexpr int MIX_VOLUME[INSTRUMENT_COUNT + 1] = {0, 64, 58, 42, 36, 46, 34, 64, 38, 50, 44, 36, 22, 54, 50};

// The lead sounds twice, two pulse widths at one pitch, this far left and right of the middle (panning, of
// 128): one lead in the middle of the field, a little wide.
constexpr int LEAD_SPREAD = 64;
// The lead's echo and the pluck go from side to side, note by note, this far from the middle (panning, of
// 128): the echo starting on the left, the pluck on the right.
constexpr int STEREO_SPREAD = 88;

// Every instrument, in instrument-number order.
std::vector<xm::instrument> instruments();
