// The instruments of the show's module, synthesised: drums and noises at 22050 Hz, pitched single cycles
// and a long detuned pad looped at 44100 Hz.
#pragma once
#include <vector>

#include "xm.h"

// Instrument numbers of the module (1-based, in the order instruments() makes them).
enum { KICK = 1, SNARE, HAT, OPEN_HAT, CLAP, CRASH, BASS, PAD, LEAD, PLUCK, SUB, RISER };

// Every instrument, in instrument-number order.
std::vector<xm::instrument> instruments();
