// The morph part's steps, shared with its tests and benchmarks.
#pragma once
#include <cstdint>

#include "image/pixmap.h"
#include "math/mesh.h"
#include "math/vecmath.h"

// The key colour: background windows of this whole word show the rotozoom; bytes 0-2 of (91, 0, 0) start
// the twister.
constexpr uint32_t MORPH_KEY = 91;
// The glyph bitmap: 8-bit pixels from byte 778 on, 107 bytes per row; a non-zero byte is ink.
constexpr int GLYPH_HEADER = 778, GLYPH_PITCH = 107;
// The text lines shown one after another; the last one shows nothing.
constexpr int MORPH_TEXT_LINES = 12;
// The twister texture: raw 32-bit texels, 256 per row, at least this many rows.
constexpr int TWIST_TEX_W = 256, TWIST_TEX_ROWS = 128;

// Builds the morph, twister sine, ramp and cylinder tables (no files); 0 when memory runs out.
int morph_build_tables();
// Ramp table entry: row 0..254 (0..127 black up to colour v, 128..254 from v up to nearly white).
uint8_t morph_ramp(int row, int v);
// Cylinder table entry at radius row y (0..255), screen offset x (0..255): a texture column and a ramp row
// (ramp row 0: empty).
struct morph_cylinder_entry {
    int u, ramp;
};
morph_cylinder_entry morph_cylinder(int y, int x);
// The morph factor for morph index n (0..511): 32 - sin(n * 2pi/128) * 44, from -12 to 76.
float morph_factor(int n);
// The morph index at t beats into the part: trunc(t as a 32-bit float * 10), kept within 0..511.
int morph_index(double t);

// Rotozoom at time phi from a 256x256 texture: in key mode only frame pixels whose whole word is 91 are
// replaced; in half-resolution mode every 2x2 block takes one texel.
void morph_rotozoom(pixmap* frame, const uint32_t* texture, double phi, bool half_resolution);

// True when projected corners a, b, c turn the way the visible faces do (not clockwise, collinear or
// repeated on screen).
bool morph_facing(const vec3& a, const vec3& b, const vec3& c);

// The morphing body and the buffers drawing it needs.
struct morph_body {
    const mesh* from;         // its faces are drawn
    const mesh* to;           // the same vertex count and order
    const uint32_t* envmap;   // 256x256 texels
    vec3* positions;          // vertex count: morphed, rotated and projected positions
    vec3* normals;            // vertex count: morphed and rotated normals
    int32_t* depth;           // 320x240 depths
};
// Draws the body morphed by factor a (0 = from, 64 = to), turned by angles (table units) and moved by
// (ox, oy) on screen; false, drawing nothing, once oy is past row 400.
bool morph_draw_object(pixmap* frame, const morph_body& body, float a, int ax, int ay, int az, double ox, double oy);

// Draws twister rows 0..rows-1 from column 160 + offset (nothing when offset exceeds 159) at phase 0..511;
// needs morph_build_tables. texture: TWIST_TEX_W x TWIST_TEX_ROWS texels.
void morph_twister(pixmap* frame, const uint32_t* texture, int rows, int offset, int phase);

// Draws text line 0..11 of the glyph bitmap in white at (2, 2); line 11 and any other shows nothing.
void morph_text(pixmap* frame, const uint8_t* glyphs, int line);
// The glyph file size the text lines need: one row past the lowest rectangle.
int morph_glyph_bytes_needed();

// A point of the wipe, in picture pixels.
struct morph_point {
    double x, y;
};
// Fills triangle a, b, c of a picture with the key colour, row spans from a towards c and from b
// towards c; nothing when an edge spans less than one row. Pixels outside the picture are not written.
void morph_fill_triangle(pixmap* picture, morph_point a, morph_point b, morph_point c);
// The fan wipe: angle 0..64 sweeps from (0, 30) round to (212, 240) about (0, 239).
struct morph_wipe {
    double angle = 0;
    morph_point previous{0, 30};
    bool done = false;
};
// One step of the wipe on the picture; beats (since the wipe began) sets the angle of the next step.
void morph_wipe_step(pixmap* picture, morph_wipe& wipe, double beats);

// The bouncing picture's lowest top row (it bounces between rows 74 and 134) and the green-less band.
constexpr int BOUNCE_LOWEST_ROW = 134, BAND_TOP = 60, BAND_ROWS = 120;
// Clears the green of `rows` rows from BAND_TOP on.
void morph_band(pixmap* frame, int rows);
// Draws the bouncing picture with its top-left at (x, row), clipped to the frame; pixels whose byte 0 is
// 255 are transparent.
void morph_bounce(pixmap* frame, const pixmap* picture, int x, int row);
