// The program's one random sequence: the classic linear congruential generator, state 1 at start,
// state = state * 214013 + 2531011 (mod 2^32), result (state >> 16) & 0x7FFF. The parts draw from it in
// loading order, so the show is the same on every run.
#pragma once

constexpr int DEMO_RAND_MAX = 0x7FFF;
// The next number, 0..32767.
int demo_rand();
// Restarts the sequence at state s (tests).
void demo_srand(unsigned s);
