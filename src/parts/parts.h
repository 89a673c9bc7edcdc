// The parts of the show: each an initialiser run once while loading and a renderer called every frame.
#pragma once
#include "image/pixmap.h"

// Particles and light: a picture assembles from glowing particles; the logo and lights come on mark 2.
int particle_init();
void particle_frame(pixmap* frame);

// Distortion and flight: a rippling metal texture melting into a flown-over floor, the title and lights.
int dist_init();
void dist_frame(pixmap* frame);

// Raytracer: the scene traced at 80x40 and enlarged, scrolling bands above and below, a caption on mark 4.
int raytracer_init();
void raytracer_frame(pixmap* frame);

// Morph: a zoom into a windowed background over a rotozoom, a morphing chrome body, a twister and greetings.
int morph_init();
void morph_frame(pixmap* frame);
