#include "art.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double pi = 3.14159265358979323846;

// ---- colour and noise ------------------------------------------------------------------------------

struct rgb {
    double r, g, b;
};
uint32_t pack(rgb c)
{
    auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v * 255.0), 0L, 255L)); };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16;
}
rgb mix(rgb a, rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
rgb scale(rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }

const rgb amber{1.0, 0.66, 0.22}, warm_white{1.0, 0.93, 0.80}, teal{0.10, 0.62, 0.66}, deep_blue{0.02, 0.07, 0.20},
    violet{0.62, 0.36, 0.95}, red{1.0, 0.25, 0.16};

// Hash noise on a lattice that wraps every `period` cells, smoothly interpolated: tileable value noise.
double lattice(int x, int y, int period, uint32_t seed)
{
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}
double smooth_noise(double x, double y, int period, uint32_t seed)
{
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    double fx = x - x0, fy = y - y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
    double c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}
// Octaves of noise over a square of `size` pixels that tiles seamlessly.
double fractal(double x, double y, int size, int base_period, int octaves, uint32_t seed)
{
    double sum = 0, amp = 1, norm = 0;
    int period = base_period;
    for (int o = 0; o < octaves; ++o, amp *= 0.5, period *= 2) {
        double f = static_cast<double>(period) / size;
        sum += amp * smooth_noise(x * f, y * f, period, seed + static_cast<uint32_t>(o));
        norm += amp;
    }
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
    cairo_surface_flush(s);
    picture p(w, h);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);  // 0x00RRGGBB
            p.px[static_cast<size_t>(y) * w + x] = ((v >> 16) & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
        }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return p;
}

// Centred text in a pango font description such as "DejaVu Sans Bold 30".
void centred_text(cairo_t* cr, const char* text, const char* font, double cx, double cy, double spacing = 0)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text, -1);
    if (spacing != 0) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(spacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    int tw, th;
    pango_layout_get_pixel_size(layout, &tw, &th);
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
        lum[i] = ((v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF)) / 765.0;
    }
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                double s = 0;
                int n = 0;
                for (int k = -radius; k <= radius; ++k)
                    if (x + k >= 0 && x + k < p.width) s += lum[static_cast<size_t>(y) * p.width + x + k], ++n;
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
        p.px[i] = pack({c.r + tint.r * g, c.g + tint.g * g, c.b + tint.b * g});
    }
}

// ---- the pictures ----------------------------------------------------------------------------------

// The emblem the particles assemble: a compass rose in a ring, its non-black pixels about 2000.
picture emblem()
{
    return with_cairo(72, 52, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1.0, 0.85, 0.6);
        cairo_set_line_width(cr, 2.8);
        cairo_arc(cr, 36, 26, 22, 0, 2 * pi);
        cairo_stroke(cr);
        for (int k = 0; k < 8; ++k) {
            double a = k * pi / 4 - pi / 2, len = k % 2 ? 15 : 25, wid = k % 2 ? 3.0 : 4.5;
            cairo_move_to(cr, 36 + std::cos(a) * len, 26 + std::sin(a) * len);
            cairo_line_to(cr, 36 + std::cos(a + pi / 2) * wid, 26 + std::sin(a + pi / 2) * wid);
            cairo_line_to(cr, 36 + std::cos(a + pi) * 3, 26 + std::sin(a + pi) * 3);
            cairo_line_to(cr, 36 + std::cos(a - pi / 2) * wid, 26 + std::sin(a - pi / 2) * wid);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_rectangle(cr, 2, 2, 68, 48);
        cairo_set_line_width(cr, 2.0);
        cairo_stroke(cr);
    });
}

picture group_logo()
{
    picture p = with_cairo(240, 80, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1.0, 0.86, 0.62);
        centred_text(cr, "VESKO", "DejaVu Sans Bold 38", 120, 36, 6);
        cairo_set_source_rgb(cr, 0.45, 0.85, 0.88);
        centred_text(cr, "presents", "DejaVu Sans 11", 120, 66, 3);
    });
    add_glow(p, 4, amber, 0.9);
    return p;
}

// A soft radial light, its centre texel the colour that floods the screen.
picture glow(int size, rgb colour, double falloff)
{
    picture p(size, size);
    double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = std::hypot(x - c, y - c) / c;
            double v = std::exp(-r * r * falloff) * std::max(0.0, 1 - r * r);
            rgb hot = mix(colour, {1, 1, 1}, std::exp(-r * r * falloff * 6) * 0.25);
            p.px[static_cast<size_t>(y) * size + x] = pack(scale(hot, v));
        }
    return p;
}

// The night sea behind the particles: sky above a horizon, a moon and its path on the waves.
picture night_sea()
{
    picture p(320, 240);
    const int horizon = 132;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            rgb c;
            if (y < horizon) {
                double t = y / static_cast<double>(horizon);
                c = mix({0.03, 0.06, 0.18}, {0.10, 0.36, 0.45}, t * t);
                double moon = std::hypot(x - 212.0, y - 58.0);
                c = mix(c, warm_white, std::exp(-moon * moon / 90.0));
                c = mix(c, amber, 0.35 * std::exp(-moon / 26.0));
                double star = lattice(x, y, 1 << 20, 7);
                if (star > 0.9985) c = mix(c, warm_white, 0.8);
            } else {
                double d = (y - horizon) / static_cast<double>(240 - horizon);
                double wave = fractal(x * 1.0, (y - horizon) * 4.0 / (0.3 + d), 256, 8, 4, 11);
                c = mix({0.02, 0.18, 0.26}, deep_blue, d);
                c = scale(c, 0.75 + 0.5 * wave);
                double path = std::exp(-std::pow((x - 212.0) / (10 + 60 * d), 2)) * (0.4 + 0.6 * wave);
                c = mix(c, mix(amber, warm_white, 0.5), path * (1 - 0.5 * d));
            }
            p.px[static_cast<size_t>(y) * 320 + x] = pack(c);
        }
    return p;
}

// A Gaussian blob of intensity (red byte) for the particles' light: many overlap in the assembled
// picture, so each adds only a little.
picture blob(int size, double peak)
{
    picture p(size, size);
    double c = (size - 1) / 2.0, sigma = size / 4.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r2 = (x - c) * (x - c) + (y - c) * (y - c);
            uint32_t v = static_cast<uint32_t>(std::lround(peak * std::exp(-r2 / (2 * sigma * sigma))));
            p.px[static_cast<size_t>(y) * size + x] = v | v << 8 | v << 16;
        }
    return p;
}

// Brushed and engraved metal, seamless at 256x256: long streaks along x, a faint plate pattern.
picture metal()
{
    picture p(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double streak = fractal(x * 0.125, y * 4.0, 256, 4, 5, 21);
            double grain = fractal(x, y, 256, 32, 3, 33);
            double rivet = 0;
            for (int cy : {0, 128, 256})
                for (int cx : {0, 128, 256}) {
                    double d = std::hypot(x - cx, y - cy);
                    rivet += std::exp(-d * d / 18.0) - 0.6 * std::exp(-(d - 5) * (d - 5) / 2.0);
                }
            double seam = (x % 128 == 0 || y % 128 == 0) ? -0.25 : ((x % 128 == 1 || y % 128 == 1) ? 0.12 : 0);
            double v = 0.42 + 0.5 * (streak - 0.5) * 1.6 + 0.15 * grain + 0.35 * rivet + seam;
            // Engraved waves across the plates catch the warm light.
            double groove = std::sin((x + 6 * std::sin(y * 2 * pi / 64)) * 2 * pi / 32);
            double engraving = std::exp(-std::pow(groove - 0.95, 2) * 400) * 0.5;
            rgb base = mix({0.16, 0.38, 0.46}, {0.78, 0.86, 0.88}, std::clamp(v, 0.0, 1.0));
            base = mix(base, amber, engraving);
            p.px[static_cast<size_t>(y) * 256 + x] = pack(scale(base, std::clamp(0.55 + v * 0.8, 0.2, 1.27)));
        }
    return p;
}

picture title_picture()
{
    picture p = with_cairo(320, 64, [](cairo_t* cr) {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 14, 0, 50);
        cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.95, 0.85);
        cairo_pattern_add_color_stop_rgb(g, 1, 1.0, 0.66, 0.30);
        cairo_set_source(cr, g);
        centred_text(cr, "VELMORA PASSAGE", "DejaVu Sans Bold 19", 160, 30, 1.5);
        cairo_pattern_destroy(g);
        cairo_set_source_rgb(cr, 0.35, 0.80, 0.85);
        cairo_rectangle(cr, 40, 52, 240, 1.5);
        cairo_fill(cr);
    });
    add_glow(p, 3, amber, 0.8);
    return p;
}

// ---- paths -----------------------------------------------------------------------------------------

// A closed loop of n keys one time unit apart around an ellipse, wobbling: (cx, cy) centre, radii.
std::string loop_path(int keys, double cx, double cy, double rx, double ry, double turns, double phase, double wobble)
{
    std::vector<sp_key> k;
    for (int i = 0; i <= keys; ++i) {
        double a = phase + 2 * pi * turns * i / keys;
        double w = 1 + wobble * std::sin(3.1 * a + phase);
        k.push_back({static_cast<float>(i), 0, 0, 0,
                     {static_cast<float>(cx + rx * w * std::cos(a)), static_cast<float>(cy + ry * w * std::sin(a))}});
    }
    return sp_text(2, k);
}

bytes text_bytes(const std::string& s) { return bytes(s.begin(), s.end()); }

} // namespace

std::vector<std::pair<std::string, bytes>> particle_members()
{
    std::vector<std::pair<std::string, bytes>> m;
    m.push_back({"PIC_B32.TGA", emblem().tga()});
    m.push_back({"VESKO.TGA", group_logo().tga()});
    m.push_back({"PIC_F.TGA", glow(72, amber, 3.0).tga()});
    m.push_back({"PIC_G.TGA", glow(64, teal, 3.5).tga()});
    m.push_back({"PIC_H2.TGA", glow(56, violet, 3.0).tga()});
    m.push_back({"BGPIC.TGA", night_sea().tga()});
    const int bob_sizes[6] = {4, 5, 7, 9, 11, 13};
    for (int i = 0; i < 6; ++i)
        m.push_back({"BOB" + std::to_string(i + 1) + ".TGA", blob(bob_sizes[i], 84 + 16 * i).tga()});
    // Light paths in 0.2 x beats since the logo: about 7 units until the part ends; each loop crosses
    // the whole screen in that time.
    m.push_back({"S_LIGHT1.SP", text_bytes(loop_path(8, 160, 120, 150, 100, 1.0, 0.0, 0.15))});
    m.push_back({"S_LIGHT2.SP", text_bytes(loop_path(8, 160, 120, 120, 110, -1.0, 2.1, 0.2))});
    m.push_back({"S_LIGHT3.SP", text_bytes(loop_path(8, 160, 120, 160, 70, 1.5, 4.2, 0.25))});
    return m;
}

std::vector<std::pair<std::string, bytes>> dist_members()
{
    std::vector<std::pair<std::string, bytes>> m;
    m.push_back({"RED.TGA", glow(64, red, 3.2).tga()});
    m.push_back({"BLA.TGA", glow(48, warm_white, 4.0).tga()});
    m.push_back({"METAL.TGA", metal().tga()});
    m.push_back({"VELMORA.TGA", title_picture().tga()});
    // Lights at 0.2 t: 22 units over the part's 112 beats.
    m.push_back({"d_light1.sp", text_bytes(loop_path(24, 160, 120, 150, 105, 3.0, 0.5, 0.2))});
    m.push_back({"d_light2.sp", text_bytes(loop_path(24, 160, 120, 130, 95, -2.5, 1.9, 0.25))});
    m.push_back({"d_light3.sp", text_bytes(loop_path(24, 160, 120, 155, 80, 2.0, 3.7, 0.3))});
    // Wave centres wander over the screen: dist1 at 0.1 t (8 units by beat 80), dist2 at 0.2 t (16).
    m.push_back({"dist1.sp", text_bytes(loop_path(8, 160, 120, 110, 80, 1.0, 0.3, 0.3))});
    m.push_back({"dist2.sp", text_bytes(loop_path(16, 160, 120, 130, 90, -2.0, 2.5, 0.2))});
    // The title sharpens over about ten beats (0.4 t: 4 units) from a blur of 30 pixels.
    m.push_back({"d_mark.sp", text_bytes(sp_text(1, {{0, 0, 0, 0, {14}}, {2, 0, 0, 0, {5}}, {4, 0, 0, 0, {-1}},
                                                      {30, 0, 0, 0, {-1}}}))});
    // The flight from beat 80: forward along the floor (0.12 t2) while the view swings (0.2 t2).
    std::vector<sp_key> pos, ang;
    for (int i = 0; i <= 6; ++i) {
        pos.push_back({static_cast<float>(i), 0, 0, 0, {static_cast<float>(3 * std::sin(i * 0.9)), static_cast<float>(-14.0 * i)}});
    }
    const float swing0[] = {159, 159, 171, 150, 166, 148, 160, 159};
    const float swing1[] = {101, 101, 116, 90, 112, 86, 104, 101};
    for (int i = 0; i < 8; ++i) ang.push_back({static_cast<float>(i), 0, 0, 0, {swing0[i], swing1[i]}});
    m.push_back({"d_pos.sp", text_bytes(sp_text(2, pos))});
    m.push_back({"d_angle.sp", text_bytes(sp_text(2, ang))});
    return m;
}
