// The pictures of the last three parts: the landscape's terrain, colouring and sky, the credits' role
// emblems, heading, tunnel texture and role strips, and the closing text.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "paint.h"

namespace {

void put(picture& p, int x, int y, rgb c) { p.px[static_cast<size_t>(y) * p.width + x] = pack(c); }

// ---- landscape -------------------------------------------------------------------------------------

// Value noise whose lattice has its own number of cells across the map in each direction, so that it
// tiles the 256x256 map both ways: cells_x across the columns, cells_y down the rows.
double stretched_noise(double x, double y, int cells_x, int cells_y, uint32_t seed)
{
    double u = x * cells_x / 256.0, v = y * cells_y / 256.0;
    int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
    double fx = u - x0, fy = v - y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        return lattice(((i % cells_x) + cells_x) % cells_x, ((j % cells_y) + cells_y) % cells_y, 1 << 20, seed);
    };
    double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

// Octaves of stretched noise 0..1, each twice as fine at half the weight.
double stretched_fractal(double x, double y, int cells_x, int cells_y, int octaves, uint32_t seed)
{
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o, amp *= 0.5, cells_x *= 2, cells_y *= 2) {
        sum += amp * stretched_noise(x, y, cells_x, cells_y, seed + static_cast<uint32_t>(o));
        norm += amp;
    }
    return sum / norm;
}

// Rolling hills with ridged crests, seamless at 256x256, height in every byte (the part reads red). The
// map is wrapped round the drum with a column about a pixel wide and a row several pixels tall, so the
// shapes are drawn about five times longer across the columns than down the rows: on screen they come out
// broad and low rather than as thin spires. Most of the map stays in the middle of the height range; only
// the ridges climb towards the top of it.
picture height_map()
{
    picture p(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double hills = stretched_fractal(x, y, 3, 16, 3, 101);
            double ridge = 1.0 - std::fabs(2.0 * stretched_fractal(x, y, 4, 24, 3, 202) - 1.0);
            double detail = stretched_fractal(x, y, 24, 96, 2, 111);
            double v = 0.30 + 0.75 * (hills - 0.5) + 0.28 * ridge * ridge + 0.22 * (detail - 0.5);
            uint32_t h = static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            p.px[static_cast<size_t>(y) * 256 + x] = h | h << 8 | h << 16;
        }
    return p;
}

// The colouring: read by row 128 + frame - height, so each row band is a height band that drifts with the
// drum. Bands repeat every 128 rows: deep sea, teal shallows, amber shore, rock, snow, and back.
picture colour_map()
{
    picture p(256, 256);
    const rgb sea{0.02, 0.10, 0.28}, shallow{0.06, 0.42, 0.50}, shore = mix(amber, {0.45, 0.30, 0.15}, 0.3),
              rock{0.22, 0.26, 0.34}, snow = warm_white;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double t = (y % 128) / 128.0 + 0.06 * (fractal(x, y, 256, 16, 3, 303) - 0.5);
            t = t - std::floor(t);
            // 0 snow .. 0.5 sea .. 1 snow again, shore and rock between.
            double h = std::fabs(2.0 * t - 1.0);  // 1 snow, 0 sea
            rgb c = h < 0.45   ? mix(sea, shallow, h / 0.45)
                    : h < 0.62 ? mix(shallow, shore, (h - 0.45) / 0.17)
                    : h < 0.9  ? mix(shore, rock, std::min(1.0, (h - 0.62) / 0.12))
                               : mix(rock, snow, (h - 0.9) / 0.1);
            double grain = 0.85 + 0.3 * fractal(x, y, 256, 32, 2, 404);
            put(p, x, y, scale(c, grain));
        }
    return p;
}

// The sky behind the drum: deep blue to a teal glow low down, stars, an amber moon up left and a thin
// line of harbour lights on the horizon.
picture landscape_sky()
{
    picture p(320, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            double t = y / 239.0;
            rgb c = mix({0.01, 0.03, 0.12}, {0.05, 0.30, 0.38}, t * t * t);
            double cloud = fractal(x * 0.8, y * 2.0, 256, 4, 4, 505);
            c = mix(c, {0.10, 0.22, 0.34}, 0.5 * std::max(0.0, cloud - 0.45) * (1 - t));
            double moon = std::hypot(x - 62.0, y - 46.0);
            c = mix(c, warm_white, moon < 13 ? 0.95 : 0.0);
            c = mix(c, amber, 0.45 * std::exp(-moon / 30.0));
            if (lattice(x, y, 1 << 20, 606) > 0.997 && t < 0.7) c = mix(c, warm_white, 0.5 + 0.5 * lattice(x, y, 1 << 20, 607));
            double horizon = std::exp(-std::pow((y - 228.0) / 3.0, 2));
            double lights = lattice(x / 3, 0, 1 << 20, 708) > 0.8 ? 1.0 : 0.0;
            c = mix(c, amber, horizon * lights * 0.9);
            put(p, x, y, c);
        }
    return p;
}

// ---- credits ---------------------------------------------------------------------------------------

enum class role { code, music, graphics };

// A role emblem on black, 160x100: angle brackets round a slash, a note over a wave, or a pen nib
// over a triangle, circle and square; lines in warm light with a soft amber glow.
picture emblem(role r)
{
    picture p = with_cairo(160, 100, [r](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_source_rgb(cr, 0.10, 0.40, 0.46);
        cairo_set_line_width(cr, 1.5);
        cairo_arc(cr, 80, 50, 44, 0, 2 * pi);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, warm_white.r, warm_white.g, warm_white.b);
        cairo_set_line_width(cr, 6);
        switch (r) {
        case role::code:
            cairo_move_to(cr, 60, 30), cairo_line_to(cr, 40, 50), cairo_line_to(cr, 60, 70);
            cairo_move_to(cr, 100, 30), cairo_line_to(cr, 120, 50), cairo_line_to(cr, 100, 70);
            cairo_stroke(cr);
            cairo_set_source_rgb(cr, amber.r, amber.g, amber.b);
            cairo_move_to(cr, 88, 26), cairo_line_to(cr, 72, 74);
            cairo_stroke(cr);
            break;
        case role::music:
            cairo_set_line_width(cr, 3);
            cairo_move_to(cr, 36, 64);
            for (int x = 36; x <= 124; ++x) cairo_line_to(cr, x, 64 + 8 * std::sin((x - 36) * 2 * pi / 22));
            cairo_set_source_rgb(cr, teal.r + 0.2, teal.g + 0.2, teal.b + 0.2);
            cairo_stroke(cr);
            cairo_set_source_rgb(cr, amber.r, amber.g, amber.b);
            cairo_save(cr);
            cairo_translate(cr, 74, 58), cairo_scale(cr, 1.3, 1.0), cairo_arc(cr, 0, 0, 8, 0, 2 * pi);
            cairo_restore(cr);
            cairo_fill(cr);
            cairo_set_line_width(cr, 4);
            cairo_move_to(cr, 83, 57), cairo_line_to(cr, 83, 20), cairo_curve_to(cr, 92, 26, 100, 28, 98, 40);
            cairo_stroke(cr);
            break;
        case role::graphics:
            cairo_set_line_width(cr, 3);
            cairo_set_source_rgb(cr, teal.r + 0.2, teal.g + 0.2, teal.b + 0.2);
            cairo_move_to(cr, 46, 72), cairo_line_to(cr, 62, 44), cairo_line_to(cr, 78, 72), cairo_close_path(cr);
            cairo_stroke(cr);
            cairo_arc(cr, 96, 60, 12, 0, 2 * pi);
            cairo_stroke(cr);
            cairo_rectangle(cr, 110, 50, 20, 20);
            cairo_stroke(cr);
            cairo_set_source_rgb(cr, amber.r, amber.g, amber.b);
            cairo_move_to(cr, 80, 18), cairo_line_to(cr, 90, 30), cairo_line_to(cr, 80, 46), cairo_line_to(cr, 70, 30);
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, 1.5);
            cairo_move_to(cr, 80, 30), cairo_line_to(cr, 80, 45);
            cairo_stroke(cr);
            break;
        }
    });
    add_glow(p, 4, amber, 0.8);
    return p;
}

picture heading()
{
    picture p = with_cairo(140, 35, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, warm_white.r, warm_white.g, warm_white.b);
        centred_text(cr, "CREDITS", "DejaVu Sans Bold 15", 70, 17, 5);
    });
    add_glow(p, 3, amber, 0.9);
    return p;
}

// The tunnel's texture: a column is an angle, a row a distance. Diagonal bands (one turn of angle per
// half the rows) make the walls spiral; teal and deep blue with thin amber seams, seamless both ways.
picture tunnel_texture()
{
    picture p(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double phase = (x + 2.0 * y) * 2 * pi / 128;
            double band = 0.5 + 0.5 * std::sin(phase);
            double seam = std::exp(-std::pow(std::sin(phase * 0.5), 2) * 60);
            double grain = fractal(x, y, 256, 16, 3, 909);
            rgb c = mix(deep_blue, teal, band * (0.7 + 0.3 * grain));
            c = mix(c, amber, 0.8 * seam);
            put(p, x, y, c);
        }
    return p;
}

// A role strip, 320x39: the role in teal over the group name in warm white, glowing.
picture role_strip(const char* role_name)
{
    picture p = with_cairo(320, 39, [role_name](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.35, 0.85, 0.88);
        centred_text(cr, role_name, "DejaVu Sans 10", 160, 9, 4);
        cairo_set_source_rgb(cr, warm_white.r, warm_white.g, warm_white.b);
        centred_text(cr, "VESKO", "DejaVu Sans Bold 15", 160, 26, 6);
    });
    add_glow(p, 3, amber, 0.7);
    return p;
}

// ---- closing text ----------------------------------------------------------------------------------

// 320x720: the first screen is empty so the text rises in from below; the last line sits in the middle
// of the last screen (rows 480-719), where the scroll stops.
picture closing_text()
{
    struct line {
        const char* text;
        const char* font;
        double y;
        rgb colour;
    };
    const rgb soft_teal{0.45, 0.85, 0.88};
    const line lines[] = {
        {"VELMORA PASSAGE", "DejaVu Sans Bold 18", 262, warm_white},
        {"a night-sea journey", "DejaVu Sans 10", 288, soft_teal},
        {"code", "DejaVu Sans 9", 326, soft_teal},
        {"VESKO", "DejaVu Sans Bold 13", 342, warm_white},
        {"music", "DejaVu Sans 9", 368, soft_teal},
        {"VESKO", "DejaVu Sans Bold 13", 384, warm_white},
        {"graphics", "DejaVu Sans 9", 410, soft_teal},
        {"VESKO", "DejaVu Sans Bold 13", 426, warm_white},
        {"thanks to the crafts and tools", "DejaVu Sans Bold 10", 466, amber},
        {"trackers and their samples", "DejaVu Sans 9", 488, warm_white},
        {"compilers and debuggers", "DejaVu Sans 9", 504, warm_white},
        {"pixel editors and vector pens", "DejaVu Sans 9", 520, warm_white},
        {"the open libraries we stand on", "DejaVu Sans 9", 536, warm_white},
        {"and everyone who keeps a light on", "DejaVu Sans 9", 552, warm_white},
        {"safe harbour", "DejaVu Sans Bold 16", 600, amber},
        {"VESKO  \u00b7  VELMORA PASSAGE", "DejaVu Sans 8", 624, soft_teal},
    };
    picture p = with_cairo(320, 720, [&lines](cairo_t* cr) {
        for (const line& l : lines) {
            cairo_set_source_rgb(cr, l.colour.r, l.colour.g, l.colour.b);
            centred_text(cr, l.text, l.font, 160, l.y, 1.5);
        }
    });
    add_glow(p, 3, amber, 0.6);
    return p;
}

} // namespace

std::vector<std::pair<std::string, bytes>> landscape_members()
{
    return {{"HMAP.tga", height_map().tga()}, {"CMAP.tga", colour_map().tga()}, {"UNITED.tga", landscape_sky().tga()}};
}

std::vector<std::pair<std::string, bytes>> credits_members()
{
    return {{"PIC_A.TGA", emblem(role::code).tga()},
            {"PIC_B.TGA", emblem(role::music).tga()},
            {"PIC_C.TGA", emblem(role::graphics).tga()},
            {"PIC_D.TGA", heading().tga()},
            {"PIC_E02.TGA", tunnel_texture().tga()},
            {"CREDITS1.TGA", role_strip("code").tga()},
            {"CREDITS2.TGA", role_strip("music").tga()},
            {"CREDITS3.TGA", role_strip("graphics").tga()}};
}

std::vector<std::pair<std::string, bytes>> scroller_members() { return {{"upscrol.tga", closing_text().tga()}}; }
