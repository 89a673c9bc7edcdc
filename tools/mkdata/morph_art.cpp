// The morph part's members: the windowed background, the rotozoom texture, the chrome environment map,
// the bouncing emblem, the greetings glyph bitmap, the two morph shapes and the twister texture.
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "art.h"
#include "paint.h"

namespace {

constexpr uint32_t KEY = 91;  // the key colour: red 91, green 0, blue 0

// ---- the background ----------------------------------------------------------------------------------

// A window of the frame: a rectangle with rounded corners, key-coloured inside.
struct window_shape {
    double x0, y0, x1, y1, radius;
    // Signed distance from the window's edge, negative inside.
    double distance(double x, double y) const
    {
        double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        double hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
        double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        double out = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return out + std::min(std::max(qx, qy), 0.0) - radius;
    }
};

// The round porthole behind the body.
struct porthole {
    double cx, cy, r;
    double distance(double x, double y) const { return std::hypot(x - cx, y - cy) - r; }
};

// A hull of night-sea panels with windows of the key colour: a porthole on the left where the body turns,
// a tall window on the right where the twister stands, a slot along the bottom, and a dark plate for the
// greetings in the top-left corner. Every pixel off the windows has red above 0 (the intro zoom skips red 0)
// and none is the key by chance.
picture background()
{
    picture p(320, 240);
    const porthole port{84, 146, 70};
    const std::array<window_shape, 3> windows = {{
        {178, 14, 306, 226, 10},   // the twister's window
        {166, 196, 172, 226, 2},   // a narrow slit beside it
        {8, 226, 150, 236, 4},     // a slot along the bottom
    }};
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double d = port.distance(px, py);
            for (const window_shape& w : windows) d = std::min(d, w.distance(px, py));
            uint32_t& out = p.px[static_cast<size_t>(y) * 320 + x];
            if (d < 0) {
                out = KEY;
                continue;
            }
            // Riveted panels in deep blue and teal with a grain of noise.
            double grain = fractal(x, y, 256, 16, 4, 71);
            double panel = ((x / 40 + y / 48) % 2) ? 0.08 : 0.0;
            rgb c = mix(deep_blue, teal, 0.22 + panel + 0.25 * (grain - 0.5) + 0.25 * y / 240.0);
            if (x % 40 == 0 || y % 48 == 0) c = scale(c, 0.6);
            if ((x % 40 == 5 || x % 40 == 35) && (y % 48 == 6 || y % 48 == 42)) c = mix(c, warm_white, 0.5);
            // A warm rim of light round each window, fading into the hull.
            double rim = std::exp(-d / 2.2) * 0.95 + std::exp(-d / 9.0) * 0.35;
            c = mix(c, amber, std::min(rim, 1.0));
            if (d < 1.6) c = mix(c, warm_white, 0.6);
            // The greetings plate: darker, so white letters read.
            if (x < 112 && y < 24) c = scale(mix(c, deep_blue, 0.7), 0.6);
            uint32_t v = pack(c);
            if ((v & 0xFF) == 0) v |= 1;
            out = v;
        }
    return p;
}

// ---- textures ----------------------------------------------------------------------------------------

// Wave scales that tile every 256 texels: rows of overlapping rings in teal and blue, lit along their
// edges. The part also shows the texture with its green cleared, so every colour here is picked twice:
// blue carries the body of the teals (without green they fall to night blues, not violet), and red is
// kept for the thin amber seams alone, with little blue under it (without green they glow ember red
// rather than pink).
picture rotozoom_texture()
{
    const rgb deep{0.0, 0.10, 0.19}, sea{0.02, 0.44, 0.46}, crest{0.06, 0.84, 0.62}, seam{0.80, 0.52, 0.02};
    picture p(256, 256);
    const int cell = 32;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // The scale that covers this texel: the lowest (last drawn) ring centre whose circle holds it.
            double best_ring = -1;
            for (int row = y / (cell / 2) + 2; row >= y / (cell / 2) - 2 && best_ring < 0; --row) {
                double cy = row * (cell / 2.0);
                double shift = (row % 2) ? cell / 2.0 : 0;
                for (int k = -1; k <= 256 / cell + 1; ++k) {
                    double cx = k * cell + shift;
                    double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                    double wx = dx - 256 * std::round(dx / 256), wy = dy - 256 * std::round(dy / 256);
                    double r = std::hypot(wx, wy);
                    if (r < cell * 0.7 && wy <= 0) {
                        best_ring = r / (cell * 0.7);
                        break;
                    }
                }
            }
            if (best_ring < 0) best_ring = 0.99;
            double ring = 0.5 + 0.5 * std::cos(best_ring * 4 * 2 * pi);
            double n = fractal(x, y, 256, 8, 3, 91);
            rgb c = mix(deep, sea, 0.2 + 0.6 * ring * (1 - best_ring * 0.4) + 0.2 * n);
            c = mix(c, crest, std::pow(ring, 6) * (0.15 + 0.5 * best_ring) * (0.6 + 0.8 * n));
            // The seam lies in a dark groove, so that without green it glows from near black instead of
            // blending with the blue into pink.
            double edge = best_ring > 0.8 ? 1.0 : 0.0;
            c = scale(c, 1 - 0.7 * edge * std::pow(ring, 3));
            c = mix(c, seam, 0.85 * edge * std::pow(ring, 8));
            p.px[static_cast<size_t>(y) * 256 + x] = pack(c);
        }
    return p;
}

// A chrome world seen in a ball, indexed by the normal: u = (nx + 1) * 128, v = (ny + 1) * 128. Above the
// horizon a night sky with a warm moon, below it the sea with the moon's amber path; a bright horizon line.
picture environment_map()
{
    picture p(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double nx = (x + 0.5) / 128 - 1, ny = (y + 0.5) / 128 - 1;
            double r2 = std::min(nx * nx + ny * ny, 1.0);
            double nz = std::sqrt(1 - r2);
            // Height above the horizon: the normal's ny (screen y turns over in the projection).
            double h = ny * 0.9;
            rgb c;
            if (h > 0) {
                c = mix(mix(teal, warm_white, 0.3), deep_blue, std::min(1.0, h * 1.8));
                c = scale(c, 1.1 - 0.4 * h);
            } else {
                double d = -h;
                double wave = fractal(x * 1.0, y * 3.0, 256, 8, 3, 13);
                c = mix(mix(teal, deep_blue, 0.3), scale(deep_blue, 0.5), std::min(1.0, d * 1.5));
                c = scale(c, 0.8 + 0.5 * wave);
                double path = std::exp(-std::pow((nx - 0.35) / (0.08 + 0.5 * d), 2)) * (0.4 + 0.6 * wave);
                c = mix(c, amber, path * (1 - d));
            }
            // Horizon glow and the highlights: a warm moon up right, a cool light up left.
            c = mix(c, warm_white, std::exp(-h * h * 180) * 0.85);
            double moon = std::hypot(nx - 0.45, ny + 0.45);
            c = mix(c, warm_white, std::exp(-moon * moon * 60));
            c = mix(c, amber, std::exp(-moon * moon * 8) * 0.45);
            double cool = std::hypot(nx + 0.55, ny + 0.3);
            c = mix(c, mix(teal, warm_white, 0.6), std::exp(-cool * cool * 30) * 0.6);
            // Darker rim: grazing normals reflect the dark surroundings.
            c = scale(c, 0.55 + 0.45 * std::pow(nz, 0.5) + 0.1);
            uint32_t v = pack(c);
            if (v == KEY) v |= 0x100;
            p.px[static_cast<size_t>(y) * 256 + x] = v;
        }
    return p;
}

// The bouncing emblem: a compass rose with "VESKO" beside it, on red 255 (transparent).
picture bounce_emblem()
{
    picture lit = with_cairo(112, 40, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1.0, 0.75, 0.35);
        for (int k = 0; k < 8; ++k) {
            double a = k * pi / 4 - pi / 2, len = k % 2 ? 9 : 16, wid = k % 2 ? 2.0 : 3.2;
            cairo_move_to(cr, 20 + std::cos(a) * len, 20 + std::sin(a) * len);
            cairo_line_to(cr, 20 + std::cos(a + pi / 2) * wid, 20 + std::sin(a + pi / 2) * wid);
            cairo_line_to(cr, 20 + std::cos(a + pi) * 2, 20 + std::sin(a + pi) * 2);
            cairo_line_to(cr, 20 + std::cos(a - pi / 2) * wid, 20 + std::sin(a - pi / 2) * wid);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_set_line_width(cr, 1.6);
        cairo_arc(cr, 20, 20, 12, 0, 2 * pi);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.95, 0.97, 1.0);
        centred_text(cr, "VESKO", "DejaVu Sans Bold 12", 73, 20, 1);
    });
    add_glow(lit, 2, amber, 0.8);
    picture p(lit.width, lit.height);
    for (size_t i = 0; i < p.px.size(); ++i) {
        uint32_t v = lit.px[i];
        int lum = static_cast<int>((v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF));
        if (lum < 90)
            p.px[i] = 255;  // red 255: transparent
        else
            p.px[i] = std::min<uint32_t>(v & 0xFF, 254) | (v & 0xFFFF00);
    }
    return p;
}

// The twister's skin: eight stripes round the column in two colours (a twist shows as a helix), with a
// bright ring every 32 rows (the scrolling shows as rings moving along it).
bytes twister_texture()
{
    bytes out;
    out.reserve(256 * 128 * 4);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            double stripe = 0.5 + 0.5 * std::cos(x * 2 * pi / 32);
            double ring = std::exp(-std::pow(((y % 32) - 16) / 2.5, 2));
            double grain = fractal(x, y, 128, 8, 3, 57);
            rgb c = mix(teal, amber, stripe > 0.5 ? 1.0 : 0.0);
            c = scale(c, 0.6 + 0.3 * grain + 0.25 * std::fabs(stripe - 0.5) * 2);
            c = mix(c, warm_white, ring * 0.7);
            uint32_t v = pack(c);
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(k < 3 ? v >> (8 * k) : 0));
        }
    return out;
}

// ---- the greetings ---------------------------------------------------------------------------------

// The glyph bitmap: 107 pixels a row after a 778-byte header, one greeting line in each rectangle, ink 1.
bytes greetings()
{
    struct line {
        int x0, y0, x1, y1;
        const char* text;
    };
    const line lines[] = {
        {0, 185, 84, 200, "greetings"},  {1, 0, 38, 12, "coders"},      {1, 21, 61, 38, "musicians"},
        {1, 42, 57, 58, "pixel folk"},   {1, 63, 104, 75, "tool makers"}, {1, 84, 57, 96, "trackers"},
        {1, 105, 57, 117, "modders"},    {0, 126, 28, 138, "you"},      {0, 147, 34, 159, "tinkers"},
        {0, 168, 53, 180, "dreamers"},
    };
    const int width = 107, height = 208;
    picture p = with_cairo(width, height, [&](cairo_t* cr) {
        cairo_font_options_t* opt = cairo_font_options_create();
        cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_FULL);
        cairo_set_font_options(cr, opt);
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (const line& l : lines) {
            // The largest font, down from 14 pixels, whose text fits the rectangle; left aligned.
            int w = l.x1 - l.x0 + 1, h = l.y1 - l.y0 + 1;
            for (int size = 14; size >= 6; --size) {
                PangoLayout* layout = pango_cairo_create_layout(cr);
                pango_cairo_context_set_font_options(pango_layout_get_context(layout), opt);
                PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans Bold");
                pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
                pango_layout_set_font_description(layout, desc);
                pango_layout_set_text(layout, l.text, -1);
                PangoRectangle ink, logical;
                pango_layout_get_pixel_extents(layout, &ink, &logical);
                bool fits = ink.width <= w - 1 && ink.height <= h - 1;
                if (fits) {
                    cairo_move_to(cr, l.x0 + 1 - ink.x, l.y0 + (h - ink.height) / 2 - ink.y);
                    pango_cairo_show_layout(cr, layout);
                }
                pango_font_description_free(desc);
                g_object_unref(layout);
                if (fits) break;
            }
        }
        cairo_font_options_destroy(opt);
    });
    bytes out(778, 0);
    const char tag[] = "SCX glyphs 107";
    std::copy(tag, tag + sizeof tag - 1, out.begin());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back((p.px[static_cast<size_t>(y) * width + x] & 0xFF) > 110 ? 1 : 0);
    return out;
}

// ---- the shapes ------------------------------------------------------------------------------------

constexpr int LAT = 28, LON = 40;  // rings from pole to pole, vertices round each ring

// A vertex grid over the sphere (two poles and LAT - 1 rings of LON), radius a function of the direction.
template <class Radius>
std::vector<float> grid_positions(Radius radius)
{
    std::vector<float> xyz;
    auto put = [&](double th, double ph) {
        double dx = std::sin(th) * std::cos(ph), dy = std::cos(th), dz = std::sin(th) * std::sin(ph);
        double r = radius(dx, dy, dz);
        xyz.push_back(static_cast<float>(dx * r));
        xyz.push_back(static_cast<float>(dy * r));
        xyz.push_back(static_cast<float>(dz * r));
    };
    put(0, 0);
    for (int i = 1; i < LAT; ++i)
        for (int j = 0; j < LON; ++j) put(i * pi / LAT, j * 2 * pi / LON);
    put(pi, 0);
    return xyz;
}

// The grid's triangles, wound so that (c - a) x (b - a) points out of the sphere: the part shows faces
// that turn this way on screen.
std::vector<v3o_face> grid_faces(const std::vector<float>& sphere)
{
    const uint32_t last = 1 + (LAT - 1) * LON;
    auto ring = [](int i, int j) { return static_cast<uint32_t>(1 + (i - 1) * LON + (j % LON)); };
    std::vector<v3o_face> faces;
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        auto at = [&](uint32_t k, int d) { return static_cast<double>(sphere[k * 3 + d]); };
        double ux = at(c, 0) - at(a, 0), uy = at(c, 1) - at(a, 1), uz = at(c, 2) - at(a, 2);
        double vx = at(b, 0) - at(a, 0), vy = at(b, 1) - at(a, 1), vz = at(b, 2) - at(a, 2);
        double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        double mx = at(a, 0) + at(b, 0) + at(c, 0), my = at(a, 1) + at(b, 1) + at(c, 1), mz = at(a, 2) + at(b, 2) + at(c, 2);
        if (nx * mx + ny * my + nz * mz < 0) std::swap(b, c);
        faces.push_back({4, 0, {a, b, c}, {}});
    };
    for (int j = 0; j < LON; ++j) {
        tri(0, ring(1, j), ring(1, j + 1));
        tri(last, ring(LAT - 1, j + 1), ring(LAT - 1, j));
    }
    for (int i = 1; i < LAT - 1; ++i)
        for (int j = 0; j < LON; ++j) {
            tri(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1));
            tri(ring(i, j), ring(i + 1, j + 1), ring(i, j + 1));
        }
    return faces;
}

// The twelve directions of an icosahedron's corners: the star's points.
std::vector<std::array<double, 3>> star_points()
{
    const double g = (1 + std::sqrt(5.0)) / 2;
    std::vector<std::array<double, 3>> d;
    for (double a : {-1.0, 1.0})
        for (double b : {-g, g}) {
            d.push_back({0, a, b});
            d.push_back({a, b, 0});
            d.push_back({b, 0, a});
        }
    for (auto& v : d) {
        double l = std::hypot(v[0], v[1], v[2]);
        for (double& c : v) c /= l;
    }
    return d;
}

std::vector<std::pair<std::string, bytes>> shapes()
{
    std::vector<float> ball = grid_positions([](double, double, double) { return 0.8; });
    const auto points = star_points();
    std::vector<float> star = grid_positions([&](double x, double y, double z) {
        double s = 0;
        for (const auto& p : points) s = std::max(s, x * p[0] + y * p[1] + z * p[2]);
        // Sharp points on a slim core.
        return 0.42 + 0.62 * std::pow(std::max(0.0, (s - 0.6) / 0.4), 2.2);
    });
    std::vector<v3o_face> faces = grid_faces(ball);
    const v3o_material chrome{"chrome", 0, {200, 210, 220}, 0};
    return {{"OBJ_1.V3O", v3o_bytes("ball", {chrome}, ball, faces)},
            {"OBJ_2.V3O", v3o_bytes("star", {chrome}, star, faces)}};
}

} // namespace

std::vector<std::pair<std::string, bytes>> morph_members()
{
    std::vector<std::pair<std::string, bytes>> m;
    m.push_back({"LILPIC_B.TGA", bounce_emblem().tga()});
    m.push_back({"BGPIC2.TGA", background().tga()});
    m.push_back({"GBSCALE.TGA", rotozoom_texture().tga()});
    m.push_back({"ENVMAP.TGA", environment_map().tga()});
    m.push_back({"GRTTXT.SCX", greetings()});
    for (auto& s : shapes()) m.push_back(std::move(s));
    m.push_back({"TWISTTEX.32B", twister_texture()});
    return m;
}
