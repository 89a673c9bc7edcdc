// The contract of a part of the show, as a backend template states what a backend owes and may use.
//
// What a part may use (all of it kept below the parts; nothing here reaches into the shell):
//   show time    clock_ms, the clock of this frame in milliseconds; beat_ms, one beat (384 ms); latch_time
//                for start times; ms_since, beats_since (32-bit float) and beats_since_exact (double),
//                all wrap-safe                                                     common/showtime.h
//   sync marks   sync_fired(n): once per firing not yet reported; sync_recent(n, window_ms, elapsed): how
//                long ago it fired, without reporting it; the mark values           common/sync.h, marks.h
//   spare frame  spare_frame, a 320x240 scratch buffer the shell owns              common/showtime.h
//   random       demo_rand: the show's one sequence, drawn by the parts in loading order  math/random.h
//   memory       mem_get and its release, fills and copies                         common/memory.h
//   and the modules below: pictures (image/), files (io/), maths (math/), the tracer (raytrace/);
//   and what a part loaded before it shares (the dist part draws the particle part's light 2).
//
// What a part owes, for its name X:
//   int X_init()          loads and builds everything the part needs; 1 on success. On failure it prints
//                         one line with its prefix, releases what it made so far and returns 0.
//   void X_frame(pixmap*) draws the frame for clock_ms into the 320x240 frame buffer.
//   void X_release()      hands back everything init made and puts the part back into its initial state,
//                         so that the next init starts as the first did; harmless when init failed or never ran.
// A part keeps its state in one struct with its initial values: a reset is one assignment.
#pragma once
#include "common/constants.h"
#include "common/marks.h"
#include "common/memory.h"
#include "common/showtime.h"
#include "common/sync.h"
#include "image/pixmap.h"
#include "math/random.h"

using part_initialiser = int (*)();
using part_renderer = void (*)(pixmap* frame);
using part_releaser = void (*)();

// Ends a failed init: prints the reason as a line of standard output, hands back what the part loaded so
// far through its release, and returns init's failure result, 0.
int part_refuse(part_releaser release, const char* reason);

// Particles and light: a picture assembles from glowing particles; the logo and lights come on mark 2.
int particle_init();
void particle_frame(pixmap* frame);
void particle_release();

// Distortion and flight: a rippling metal texture melting into a flown-over floor, the title and lights.
int dist_init();
void dist_frame(pixmap* frame);
void dist_release();

// Raytracer: the scene traced at 80x40 and enlarged, scrolling bands above and below, a caption on mark 4.
int raytracer_init();
void raytracer_frame(pixmap* frame);
void raytracer_release();

// Morph: a zoom into a windowed background over a rotozoom, a morphing chrome body, a twister and greetings.
int morph_init();
void morph_frame(pixmap* frame);
void morph_release();

// Landscape: a picture dissolving in blocks, then a height-map drum turning over it, sinking into black.
int landscape_init();
void landscape_frame(pixmap* frame);
void landscape_release();

// Credits: role emblems and strips cross-fading in a spiralling tunnel border under a heading.
int credits_init();
void credits_frame(pixmap* frame);
void credits_release();

// End scroller: the closing text rising through row fades and drifting tint bands, stopping on its last screen.
int scroller_init();
void scroller_frame(pixmap* frame);
void scroller_release();
