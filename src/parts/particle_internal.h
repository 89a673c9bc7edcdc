// What the particle part shares with the dist part and shows its tests.
#pragma once
#include <cstdint>

#include "image/pixmap.h"
#include "math/vecmath.h"

// Light sprite 2, drawn by the dist part as well.
pixmap* particle_light_g();
// Adds a bob's byte 0 into a 320x240 light buffer at (x, y), saturating at 63; its last column is not drawn.
void particle_bob_add(int32_t* light_buffer, const pixmap* bob, int x, int y);
// The lights' sprite step this frame from marks 4 and 5 (1 = natural size; 0.0001 once they flood).
float particle_light_step();
// The particles: their number now, start points and velocities.
int particle_count();
const vec3* particle_starts();
const vec3* particle_velocities();
