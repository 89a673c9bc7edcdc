/*
 * Provides the data builder's drawing helpers: colour packing and blending, tileable value noise,
 * rendering into pictures through cairo, pango lettering, glows and the compass rose. Noise is
 * built in layers: lattice hashes integer points, smooth_noise blends four of them, and fractal
 * sums octaves of that. with_cairo owns the surface, clears it and converts it to picture words
 * with red in byte 0, the same layout pack writes. The other drawing functions only need the cairo
 * context it hands to draw.
 */
#include "paint.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

// ---- colour and noise ------------------------------------------------------------------------------

uint32_t pack(rgb c)
{
    // lround then clamp, so 1.2 gives 306 and then 255, and -0.1 gives 0.
    auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v * 255.0), 0L, 255L)); };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16;
}
rgb mix(rgb a, rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
rgb scale(rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }

// Hash noise on a lattice that wraps every `period` cells, smoothly interpolated: tileable value noise.
double lattice(int x, int y, int period, uint32_t seed)
{
    // Wraps negatives too: x = -1 with period 4 gives 3, so the edge cells match the opposite
    // side.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 16 bits divided by 65535 give a value from 0 to 1 inclusive.
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}
double smooth_noise(double x, double y, int period, uint32_t seed)
{
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    double fx = x - x0, fy = y - y0;
    // Smoothstep weight 3f² - 2f³ has zero slope at the lattice points, so the cell borders show
    // no creases.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
    double c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
    // Bilinear blend of the four corner values, along x first and then along y.
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}
// Octaves of noise over a square of `size` pixels that tiles seamlessly.
double fractal(double x, double y, int size, int base_period, int octaves, uint32_t seed)
{
    double sum = 0, amp = 1, norm = 0;
    int period = base_period;
    for (int o = 0; o < octaves; ++o, amp *= 0.5, period *= 2) {
        // f maps pixels to lattice units, so x = size lands exactly on `period`. For size 256 and
        // period 4, f is 1/64 and x = 256 gives 4, which wraps to 0; the square therefore tiles.
        double f = static_cast<double>(period) / size;
        // Adding the octave number to the seed gives each octave its own hash.
        sum += amp * smooth_noise(x * f, y * f, period, seed + static_cast<uint32_t>(o));
        norm += amp;
    }
    // Dividing by the summed weights keeps the result within 0..1; three octaves give a norm of 1
    // + 0.5 + 0.25 = 1.75.
    return sum / norm;
}

// ---- drawing with cairo ----------------------------------------------------------------------------

// Runs draw on a cairo context over a black picture of the given size and returns the result.
picture with_cairo(int w, int h, const std::function<void(cairo_t*)>& draw)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    draw(cr);
    // The flush makes pending drawing land in the buffer before it is read.
    cairo_surface_flush(s);
    picture p(w, h);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);  // 0x00RRGGBB
            // Swaps red and blue so red ends in byte 0, matching pack.
            p.px[static_cast<size_t>(y) * w + x] = ((v >> 16) & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
        }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return p;
}

// Centred text in a pango font description such as "DejaVu Sans Bold 30".
void centred_text(cairo_t* cr, const char* text, const char* font, double cx, double cy, double spacing)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text, -1);
    if (spacing != 0) {
        PangoAttrList* attrs = pango_attr_list_new();
        // Pango measures letter spacing in its own units, hence the PANGO_SCALE factor.
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(spacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    int tw, th;
    pango_layout_get_pixel_size(layout, &tw, &th);
    // Half the pixel size is subtracted so the layout's centre falls on (cx, cy).
    cairo_move_to(cr, cx - tw / 2.0, cy - th / 2.0);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(desc);
    g_object_unref(layout);
}

// A soft glow around the bright parts of a picture: a box-blurred copy added back in a colour.
void add_glow(picture& p, int radius, rgb tint, double strength)
{
    std::vector<double> lum(p.px.size()), tmp(p.px.size());
    for (size_t i = 0; i < p.px.size(); ++i) {
        uint32_t v = p.px[i];
        // Dividing by 765 (3 × 255) gives the channel mean from 0 to 1.
        lum[i] = ((v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF)) / 765.0;
    }
    // Each pass blurs rows into tmp and then columns back into lum; three box passes round off the
    // square box shape.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                double s = 0;
                int n = 0;
                for (int k = -radius; k <= radius; ++k)
                    if (x + k >= 0 && x + k < p.width) s += lum[static_cast<size_t>(y) * p.width + x + k], ++n;
                // n counts only neighbours inside the picture, so the edges average fewer samples
                // instead of darkening.
                tmp[static_cast<size_t>(y) * p.width + x] = s / n;
            }
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                double s = 0;
                int n = 0;
                for (int k = -radius; k <= radius; ++k)
                    if (y + k >= 0 && y + k < p.height) s += tmp[static_cast<size_t>(y + k) * p.width + x], ++n;
                lum[static_cast<size_t>(y) * p.width + x] = s / n;
            }
    }
    for (size_t i = 0; i < p.px.size(); ++i) {
        uint32_t v = p.px[i];
        rgb c{(v & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, ((v >> 16) & 0xFF) / 255.0};
        double g = lum[i] * strength;
        // The glow is added on top of the colour, and pack clamps the sum, so bright areas
        // saturate at 255.
        p.px[i] = pack({c.r + tint.r * g, c.g + tint.g * g, c.b + tint.b * g});
    }
}


void draw_rose(cairo_t* cr, double cx, double cy, double size, double hub_line)
{
    auto set = [cr](rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); };
    // k scales the 104-unit design, so the ring radius is 74k and the long points are exactly
    // `size`.
    double k = size / 104.0;
    set(warm_white);
    cairo_set_line_width(cr, 9 * k);
    cairo_arc(cr, cx, cy, 74 * k, 0, 2 * pi);
    cairo_stroke(cr);
    // Counting down paints i = 0, the upward point (y grows downward), last, so it lies over its
    // neighbours.
    for (int i = 7; i >= 0; --i) {
        bool cardinal = i % 2 == 0;
        double a = i * pi / 4 - pi / 2, len = (cardinal ? 104 : 62) * k, wid = (cardinal ? 20 : 14) * k;
        double tx = cx + std::cos(a) * len, ty = cy + std::sin(a) * len;
        for (int side = 0; side < 2; ++side) {
            // b runs perpendicular to the point, so each side is a triangle from the hub to the
            // tip and out wid to one base corner.
            double b = a + (side ? pi / 2 : -pi / 2);
            cairo_move_to(cr, cx, cy);
            cairo_line_to(cr, tx, ty);
            cairo_line_to(cr, cx + std::cos(b) * wid, cy + std::sin(b) * wid);
            cairo_close_path(cr);
            if (cardinal)
                set(side ? amber : warm_white);
            else
                set(side ? scale(teal, 0.8) : mix(teal, warm_white, 0.45));
            cairo_fill(cr);
        }
    }
    set(deep_blue);
    cairo_arc(cr, cx, cy, 11 * k, 0, 2 * pi);
    // fill_preserve keeps the hub path, so the amber stroke rings the same circle.
    cairo_fill_preserve(cr);
    set(amber);
    cairo_set_line_width(cr, hub_line);
    cairo_stroke(cr);
}
