// The picture of the setup dialog: the night sea under a moon, the compass rose rising over the horizon and
// the title below, drawn with cairo at full colour, then reduced to a fixed 16-colour palette with gentle
// error diffusion and written as a 4-bit Windows BMP (the format the dialog's picture control takes).
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "paint.h"

namespace {

constexpr int width = 120, height = 102;
constexpr double horizon = 58;
constexpr double moon_x = 97, moon_y = 19, moon_r = 7.5;
constexpr double rose_x = 38, rose_y = 33;

void set(cairo_t* cr, rgb c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// The palette the picture is reduced to: night blues into teal for sky and sea (with the rose's two teals),
// warm greys for the glows over the night, ambers for the rose and the moon's path, and warm whites for the
// moon and the lettering. The flat colours of the drawing are entries exactly, so they come out undithered.
constexpr std::array<uint32_t, 16> palette = {
    0x030816, 0x0A1530, 0x0F2340, 0x14314F, 0x1B4A62, 0x147E87, 0x81C2B8, 0x231F2A,
    0x3F3834, 0x6E5E4C, 0x707888, 0xB0782E, 0xFFA838, 0x1A6070, 0xCEBFA2, 0xFFEDCC,
};

// Small lettering centred on (cx, cy), hinted to the pixel grid so it stays sharp at this size.
void crisp_text(cairo_t* cr, const char* text, const char* font, double cx, double cy, double spacing)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    pango_layout_context_changed(layout);
    cairo_font_options_destroy(options);
    PangoFontDescription* desc = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text, -1);
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(spacing * PANGO_SCALE)));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Whole pixels, so the hinted stems land on pixel columns.
    cairo_move_to(cr, std::round(cx - ink.x - ink.width / 2.0), std::round(cy - ink.y - ink.height / 2.0));
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(desc);
    g_object_unref(layout);
}

// The scene at full colour.
picture draw_scene()
{
    picture p = with_cairo(width, height, [](cairo_t* cr) {
        // Sky: night blue at the top, lighter and greener towards the horizon.
        cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, horizon);
        cairo_pattern_add_color_stop_rgb(sky, 0, 0.01, 0.03, 0.09);
        rgb low = mix(deep_blue, teal, 0.42);
        cairo_pattern_add_color_stop_rgb(sky, 0.55, 0.04, 0.11, 0.25);
        cairo_pattern_add_color_stop_rgb(sky, 1, low.r, low.g, low.b);
        cairo_set_source(cr, sky);
        cairo_rectangle(cr, 0, 0, width, horizon);
        cairo_fill(cr);
        cairo_pattern_destroy(sky);

        // Sea: dark teal at the horizon fading into the night at the bottom.
        cairo_pattern_t* sea = cairo_pattern_create_linear(0, horizon, 0, height);
        rgb far = mix(deep_blue, teal, 0.30);
        cairo_pattern_add_color_stop_rgb(sea, 0, far.r, far.g, far.b);
        cairo_pattern_add_color_stop_rgb(sea, 0.45, 0.03, 0.08, 0.19);
        cairo_pattern_add_color_stop_rgb(sea, 1, 0.01, 0.02, 0.06);
        cairo_set_source(cr, sea);
        cairo_rectangle(cr, 0, horizon, width, height - horizon);
        cairo_fill(cr);
        cairo_pattern_destroy(sea);

        // Stars, away from the moon and the rose.
        for (int i = 0; i < 40; ++i) {
            double x = 2 + lattice(i, 0, 1 << 16, 91) * (width - 4);
            double y = 2 + lattice(i, 1, 1 << 16, 91) * (horizon - 14);
            if (std::hypot(x - moon_x, y - moon_y) < 20 || std::hypot(x - rose_x, y - rose_y) < 30) continue;
            double b = 0.35 + 0.65 * lattice(i, 2, 1 << 16, 91);
            set(cr, mix(teal, warm_white, 0.7), b);
            cairo_rectangle(cr, std::floor(x), std::floor(y), 1, 1);
            cairo_fill(cr);
        }

        // The horizon: one clear line of teal.
        set(cr, mix(teal, deep_blue, 0.25));
        cairo_rectangle(cr, 0, horizon - 1, width, 1);
        cairo_fill(cr);

        // The moon: a soft warm halo and the disc.
        cairo_pattern_t* halo = cairo_pattern_create_radial(moon_x, moon_y, moon_r, moon_x, moon_y, 21);
        rgb haze = mix(amber, warm_white, 0.3);
        cairo_pattern_add_color_stop_rgba(halo, 0, haze.r, haze.g, haze.b, 0.32);
        cairo_pattern_add_color_stop_rgba(halo, 1, haze.r, haze.g, haze.b, 0);
        cairo_set_source(cr, halo);
        cairo_rectangle(cr, 0, 0, width, horizon);
        cairo_fill(cr);
        cairo_pattern_destroy(halo);
        set(cr, warm_white);
        cairo_arc(cr, moon_x, moon_y, moon_r, 0, 2 * pi);
        cairo_fill(cr);

        // The moon's path on the water: broken strokes, short near the horizon where the waves look small,
        // longer, warmer and dimmer towards the viewer.
        for (int row = 0; row < 20; ++row) {
            double t = row / 19.0, y = horizon + 1 + row * (1.2 + 0.8 * t);
            double spread = 2 + 10 * t;
            rgb c = mix(warm_white, amber, 0.2 + 0.8 * t);
            for (int k = 0; k < 3; ++k) {
                double u = lattice(row, 3 + k, 1 << 16, 17), v = lattice(row, 9 + k, 1 << 16, 17);
                double len = 1.5 + (2 + 5 * t) * v, x = moon_x + (u - 0.5) * 2 * spread;
                set(cr, c, (0.95 - 0.5 * t) * (k == 0 ? 1.0 : 0.7));
                cairo_rectangle(cr, x - len / 2, y, len, 0.9);
                cairo_fill(cr);
            }
        }
        // Faint wave crests elsewhere.
        for (int i = 0; i < 26; ++i) {
            double t = lattice(i, 5, 1 << 16, 23);
            double y = horizon + 3 + t * t * 30, x = lattice(i, 6, 1 << 16, 23) * width;
            set(cr, mix(teal, warm_white, 0.2), 0.25 + 0.2 * t);
            cairo_rectangle(cr, x, y, 3 + 6 * t, 0.7);
            cairo_fill(cr);
        }

        // The rose: a warm glow, its reflection in the sea, and the emblem itself over the horizon.
        cairo_pattern_t* glow = cairo_pattern_create_radial(rose_x, rose_y, 0, rose_x, rose_y, 30);
        cairo_pattern_add_color_stop_rgba(glow, 0, amber.r, amber.g, amber.b, 0.30);
        cairo_pattern_add_color_stop_rgba(glow, 1, amber.r, amber.g, amber.b, 0);
        cairo_set_source(cr, glow);
        cairo_paint(cr);
        cairo_pattern_destroy(glow);
        // The reflection is drawn into a group and laid on the water through a mask that fades it out.
        cairo_save(cr);
        cairo_rectangle(cr, 0, horizon, width, height - horizon);
        cairo_clip(cr);
        cairo_push_group(cr);
        cairo_translate(cr, 0, 2 * horizon);
        cairo_scale(cr, 1, -1);
        draw_rose(cr, rose_x, rose_y, 25, 4 * 25 / 104.0);
        cairo_pop_group_to_source(cr);
        cairo_pattern_t* fade = cairo_pattern_create_linear(0, horizon, 0, horizon + 26);
        cairo_pattern_add_color_stop_rgba(fade, 0, 0, 0, 0, 0.35);
        cairo_pattern_add_color_stop_rgba(fade, 1, 0, 0, 0, 0);
        cairo_mask(cr, fade);
        cairo_pattern_destroy(fade);
        cairo_restore(cr);
        draw_rose(cr, rose_x, rose_y, 25, 4 * 25 / 104.0);
    });

    // The title over the dark water, warm white with an amber glow.
    picture title = with_cairo(width, height, [](cairo_t* cr) {
        set(cr, warm_white);
        crisp_text(cr, "Velmora Passage", "DejaVu Sans Bold 11px", width / 2.0, 88, 0.3);
    });
    add_glow(title, 2, amber, 0.8);
    for (size_t i = 0; i < p.px.size(); ++i) {
        uint32_t a = p.px[i], b = title.px[i], sum = 0;
        for (int s = 0; s < 24; s += 8) sum |= std::min<uint32_t>(255, ((a >> s) & 0xFF) + ((b >> s) & 0xFF)) << s;
        p.px[i] = sum;
    }
    return p;
}

// Squared distance of two colours, the channels weighted as the eye weighs them.
double distance(const double* c, uint32_t entry)
{
    double dr = c[0] - ((entry >> 16) & 0xFF), dg = c[1] - ((entry >> 8) & 0xFF), db = c[2] - (entry & 0xFF);
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Palette indices of the picture: Floyd-Steinberg error diffusion in serpentine order, the error passed
// on at 3/4 strength so flat areas stay quiet and only gradients and glows are dithered.
std::vector<uint8_t> reduce(const picture& p)
{
    std::vector<double> work(static_cast<size_t>(p.width) * p.height * 3);
    for (size_t i = 0; i < p.px.size(); ++i)
        for (int ch = 0; ch < 3; ++ch) work[i * 3 + ch] = (p.px[i] >> (8 * ch)) & 0xFF;  // red, green, blue
    std::vector<uint8_t> index(p.px.size());
    const double damping = 0.75;
    for (int y = 0; y < p.height; ++y) {
        bool left = y % 2 == 0;
        for (int n = 0; n < p.width; ++n) {
            int x = left ? n : p.width - 1 - n, dir = left ? 1 : -1;
            size_t i = static_cast<size_t>(y) * p.width + x;
            double* c = &work[i * 3];
            for (int ch = 0; ch < 3; ++ch) c[ch] = std::clamp(c[ch], 0.0, 255.0);
            int best = 0;
            for (int k = 1; k < 16; ++k)
                if (distance(c, palette[k]) < distance(c, palette[best])) best = k;
            index[i] = static_cast<uint8_t>(best);
            double err[3] = {c[0] - ((palette[best] >> 16) & 0xFF), c[1] - ((palette[best] >> 8) & 0xFF),
                             c[2] - (palette[best] & 0xFF)};
            auto spread = [&](int dx, int dy, double w) {
                int nx = x + dx * dir, ny = y + dy;
                if (nx < 0 || nx >= p.width || ny >= p.height) return;
                double* d = &work[(static_cast<size_t>(ny) * p.width + nx) * 3];
                for (int ch = 0; ch < 3; ++ch) d[ch] += err[ch] * w * damping;
            };
            spread(1, 0, 7 / 16.0);
            spread(-1, 1, 3 / 16.0);
            spread(0, 1, 5 / 16.0);
            spread(1, 1, 1 / 16.0);
        }
    }
    return index;
}

void put16(bytes& b, uint32_t v) { b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF); }
void put32(bytes& b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

// A 4-bit BI_RGB Windows bitmap of the indices: file header, info header, 16 palette entries (blue, green,
// red, 0), then the rows bottom-up, two pixels a byte (the left one in the high nibble), each row padded
// to a multiple of four bytes.
bytes bmp4(int w, int h, const std::vector<uint8_t>& index)
{
    const uint32_t row = (static_cast<uint32_t>(w) * 4 + 31) / 32 * 4, image = row * h, offset = 14 + 40 + 16 * 4;
    bytes b;
    b.push_back('B'), b.push_back('M');
    put32(b, offset + image);
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, w);
    put32(b, h);
    put16(b, 1);   // planes
    put16(b, 4);   // bits per pixel
    put32(b, 0);   // BI_RGB
    put32(b, image);
    put32(b, 2835);  // 72 dots per inch, in dots per metre
    put32(b, 2835);
    put32(b, 16);  // colours used
    put32(b, 0);   // all important
    for (uint32_t c : palette) put32(b, c & 0xFFFFFF);  // 0x00RRGGBB is blue, green, red, 0 in little endian
    for (int y = h - 1; y >= 0; --y) {
        size_t start = b.size();
        for (int x = 0; x < w; x += 2) {
            uint8_t hi = index[static_cast<size_t>(y) * w + x];
            uint8_t lo = x + 1 < w ? index[static_cast<size_t>(y) * w + x + 1] : 0;
            b.push_back(static_cast<uint8_t>(hi << 4 | lo));
        }
        while (b.size() - start < row) b.push_back(0);
    }
    return b;
}

} // namespace

// Writes the setup dialog's picture to path; false (with a message) when the file cannot be written.
bool write_setup_picture(const std::string& path)
{
    picture p = draw_scene();
    if (!write_file(path, bmp4(p.width, p.height, reduce(p)))) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}
