// The instruments of the show's module, synthesised: drums and noises at 44100 Hz, pitched single cycles
// with one band-limited sample per octave, and a long detuned pad, all looped at 44100 Hz.
#pragma once
#include <vector>

#include "xm.h"

// Instrument numbers of the module (1-based, in the order instruments() makes them).
enum { KICK = 1, SNARE, HAT, OPEN_HAT, CLAP, CRASH, BASS, PAD, LEAD, ECHO, PLUCK, SUB, RISER, INSTRUMENT_COUNT = RISER };

// The mix: each instrument's default volume (0..64), indexed by instrument number. Notes played at full
// strength leave the volume column empty; accents, ghosts and fades give a fraction of this.
constexpr int MIX_VOLUME[INSTRUMENT_COUNT + 1] = {0, 54, 64, 34, 30, 46, 34, 64, 64, 64, 58, 42, 22, 54};

// Every instrument, in instrument-number order.
std::vector<xm::instrument> instruments();
