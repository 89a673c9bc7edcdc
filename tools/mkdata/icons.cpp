// The program's icons: the show's compass-rose emblem, drawn large and clean on a dark rounded square,
// written as PNG files at the sizes a desktop asks for.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "paint.h"

namespace {

void set(cairo_t* cr, rgb c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// The emblem in a 256 x 256 square; the caller scales it to the icon's size.
void draw_icon(cairo_t* cr)
{
    // The tile: a rounded square of night sea, lighter towards the top, with a thin teal rim.
    const double m = 8, r = 44, e = 256 - m;
    cairo_new_sub_path(cr);
    cairo_arc(cr, e - r, m + r, r, -pi / 2, 0);
    cairo_arc(cr, e - r, e - r, r, 0, pi / 2);
    cairo_arc(cr, m + r, e - r, r, pi / 2, pi);
    cairo_arc(cr, m + r, m + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
    cairo_pattern_t* sea = cairo_pattern_create_linear(0, m, 0, e);
    rgb top = mix(deep_blue, teal, 0.35), bottom = scale(deep_blue, 0.6);
    cairo_pattern_add_color_stop_rgb(sea, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(sea, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, sea);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(sea);
    set(cr, teal, 0.8);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);

    const double cx = 128, cy = 128;
    // A warm glow behind the rose.
    cairo_pattern_t* halo = cairo_pattern_create_radial(cx, cy, 0, cx, cy, 100);
    cairo_pattern_add_color_stop_rgba(halo, 0, amber.r, amber.g, amber.b, 0.35);
    cairo_pattern_add_color_stop_rgba(halo, 1, amber.r, amber.g, amber.b, 0);
    cairo_set_source(cr, halo);
    cairo_arc(cr, cx, cy, 100, 0, 2 * pi);
    cairo_fill(cr);
    cairo_pattern_destroy(halo);

    draw_rose(cr, cx, cy, 104, 5);
}

} // namespace

// Writes DIR/velmora-<size>.png for each size; false (with a message) when a file cannot be written.
bool write_icons(const std::string& dir)
{
    for (int size : {48, 64, 128, 256}) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cairo_t* cr = cairo_create(s);
        cairo_scale(cr, size / 256.0, size / 256.0);
        draw_icon(cr);
        cairo_destroy(cr);
        std::string path = dir + "/velmora-" + std::to_string(size) + ".png";
        cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
        cairo_surface_destroy(s);
        if (st != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), cairo_status_to_string(st));
            return false;
        }
    }
    return true;
}
