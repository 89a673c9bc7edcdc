// The raytracer part's steps, shared with its tests and benchmarks.
#pragma once
#include <cstdint>

#include "image/pixmap.h"

// The traced image: 80 x 40 rays, row after row.
constexpr int RT_IMAGE_W = 80, RT_IMAGE_H = 40;

// Enlarges the 80x40 image four times into frame rows 40-199: each 4x4 block interpolates in 8.8 fixed
// point from the previous sample to its own across (at 1/8 .. 7/8) and from its row to the next down
// (at 0 .. 3/4); the fourth byte is the previous sample's.
void raytracer_enlarge(const uint32_t* small, pixmap* frame);
// Copies the band picture (320 wide) into rows 0-39 (columns 80-319) from its row trunc(scroll) on, and
// into rows 200-239 from 40 rows further down, both wrapping at the picture's bottom.
void raytracer_bands(pixmap* frame, const pixmap* strip, float scroll);
// Lays caption 1 (choice 1) or 2 (choice 0) over the lower band; logo pixels with red 0 are transparent.
void raytracer_logo(pixmap* frame, const pixmap* logo, int choice);
// The caption shown now: 1 the first, 0 the second.
int raytracer_logo_choice();
