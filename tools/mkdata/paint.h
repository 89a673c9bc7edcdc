// Drawing helpers of the data builder: colours of the show's palette, tileable noise, cairo drawing into
// pictures, centred lettering and glows. Every function gives the same result on every run.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <functional>

#include "art.h"

constexpr double pi = 3.14159265358979323846;

// A colour with channels 0..1 (values outside are clamped when packed).
struct rgb {
    double r, g, b;
};
// The colour as a pixel word: red in byte 0, green 1, blue 2, each round(channel * 255) clamped.
uint32_t pack(rgb c);
// a + (b - a) * t per channel.
rgb mix(rgb a, rgb b, double t);
// a * k per channel.
rgb scale(rgb a, double k);

// The palette of the night-sea journey.
inline const rgb amber{1.0, 0.66, 0.22}, warm_white{1.0, 0.93, 0.80}, teal{0.10, 0.62, 0.66},
    deep_blue{0.02, 0.07, 0.20}, violet{0.62, 0.36, 0.95}, red{1.0, 0.25, 0.16};

// Hash value 0..1 of lattice point (x, y), the lattice wrapping every `period` cells.
double lattice(int x, int y, int period, uint32_t seed);
// Value noise 0..1 at (x, y) in lattice units, smoothly interpolated; wraps every `period` cells.
double smooth_noise(double x, double y, int period, uint32_t seed);
// Octaves of noise 0..1 over a square of `size` pixels that tiles seamlessly; the first octave has
// base_period cells across the square, each next one twice as many at half the weight.
double fractal(double x, double y, int size, int base_period, int octaves, uint32_t seed);

// Runs draw on a cairo context over a black w x h picture and returns the result.
picture with_cairo(int w, int h, const std::function<void(cairo_t*)>& draw);
// Text centred on (cx, cy) in the current source colour, in a pango font such as "DejaVu Sans Bold 30",
// letters spaced apart by `spacing` pixels more.
void centred_text(cairo_t* cr, const char* text, const char* font, double cx, double cy, double spacing = 0);
// A soft glow around the bright parts of a picture: a box-blurred luminance (radius, three passes) added
// back in the tint times strength.
void add_glow(picture& p, int radius, rgb tint, double strength);
// The show's compass rose centred on (cx, cy): a ring and eight points, long ones on the cardinal
// directions, each point in a lit and a shaded half, and a hub ringed with a line hub_line wide; `size` is
// the length of the long points (104 on the 256-pixel icon, whose proportions every size keeps).
void draw_rose(cairo_t* cr, double cx, double cy, double size, double hub_line);
