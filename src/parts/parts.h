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

// Landscape: a picture dissolving in blocks, then a height-map drum turning over it, sinking into black.
int landscape_init();
void landscape_frame(pixmap* frame);

// Credits: role emblems and strips cross-fading in a spiralling tunnel border under a heading.
int credits_init();
void credits_frame(pixmap* frame);

// End scroller: the closing text rising through row fades and drifting tint bands, stopping on its last screen.
int scroller_init();
void scroller_frame(pixmap* frame);
