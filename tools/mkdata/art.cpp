#include "art.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "paint.h"
#include "scene.h"

namespace {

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

// The raytracer's band ornament: overlapping wave scales in rings of teal with amber rims, repeating every
// 16 rows so the 128-row picture scrolls seamlessly, and every 32 columns across.
picture wave_scales()
{
    const int w = 320, h = 128, r = 16;
    picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows of circles every r/2 pixels, each row shifted by r; a lower row lies over the one above.
            rgb c{0.01, 0.03, 0.09};
            for (int row = (y + r - 1) / (r / 2) + 1; row >= y / (r / 2) - 1; --row) {
                int cy = row * (r / 2);
                int shift = (((row % 2) + 2) % 2) * r;
                int cx = ((x - shift) / (2 * r)) * (2 * r) + shift;
                double best = 1e9;
                for (int k = -1; k <= 2; ++k) best = std::min(best, std::hypot(x - (cx + k * 2 * r), y - cy));
                if (y > cy || best > r) continue;
                double d = best / r;
                double ring = std::fmod(d * 4, 1.0);
                double rim = std::exp(-std::pow((d - 0.94) / 0.05, 2));
                c = mix({0.02, 0.10, 0.20}, {0.08, 0.42, 0.50}, 0.35 + 0.65 * std::exp(-std::pow((ring - 0.5) / 0.22, 2)));
                c = scale(c, 0.55 + 0.45 * (1 - d));
                c = mix(c, amber, 0.85 * rim);
                break;
            }
            p.px[static_cast<size_t>(y) * w + x] = pack(c);
        }
    return p;
}

// Two captions for the raytracer on dark plates: the first in rows 1-15 within columns 1-200, the second
// in rows 37-51 within columns 1-260. Red 0 is transparent, so everything else shown keeps red at 1 or more.
picture raytracer_captions()
{
    picture p = with_cairo(320, 53, [](cairo_t* cr) {
        auto plate = [&](double x, double y, double w, double h) {
            cairo_set_source_rgb(cr, 0.07, 0.09, 0.16);
            cairo_new_sub_path(cr);
            cairo_arc(cr, x + w - 4, y + 4, 4, -pi / 2, 0);
            cairo_arc(cr, x + w - 4, y + h - 4, 4, 0, pi / 2);
            cairo_arc(cr, x + 4, y + h - 4, 4, pi / 2, pi);
            cairo_arc(cr, x + 4, y + 4, 4, pi, 3 * pi / 2);
            cairo_close_path(cr);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 1.0, 0.66, 0.22);
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
        };
        // The caption of the lower rows is the one shown first: the part's first frame takes the mark 4
        // that the particle part's last pulse left, and switches to it. Lower rows land at frame column
        // 54 + x, upper ones at 109 + x: the title's plate sits at frame columns 111-309 either way.
        plate(2, 1, 198, 15);
        cairo_set_source_rgb(cr, 0.55, 0.92, 0.95);
        centred_text(cr, "3200 rays a frame \u00b7 VESKO", "DejaVu Sans Bold 8", 101, 8.5, 0.5);
        plate(57, 37, 198, 15);
        cairo_set_source_rgb(cr, 1.0, 0.93, 0.80);
        centred_text(cr, "SEA OF GLASS", "DejaVu Sans Bold 8", 156, 44.5, 3);
    });
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            bool first = y >= 1 && y <= 15 && x >= 1 && x <= 200, second = y >= 37 && y <= 51 && x >= 1 && x <= 260;
            uint32_t& v = p.px[static_cast<size_t>(y) * p.width + x];
            if (!first && !second) v = 0;
        }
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

std::vector<std::pair<std::string, bytes>> raytracer_members()
{
    std::vector<std::pair<std::string, bytes>> m;
    m.push_back({"MY_SCENE.RRM", text_bytes(make_scene_rrm())});
    m.push_back({"SHITTY.TGA", wave_scales().tga()});
    m.push_back({"RTLOGO.TGA", raytracer_captions().tga()});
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
