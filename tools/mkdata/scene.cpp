// The raytracer's scene: reflective spheres circling a stone column over a checkered sea floor at night,
// lit by an amber, a warm-white and a teal light whose colours swell on the music's phrases, seen from a
// camera that sweeps round the column. Scene time runs at 0.9 units a beat over the part's 64 beats.
#include "scene.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr double beat = 0.9;            // scene time units per beat
constexpr double phrase = 8 * beat;     // 7.2: one musical phrase
constexpr double part_end = 64 * beat;  // 57.6: the part's length
constexpr double pi = 3.14159265358979323846;
constexpr double turn = 2 * pi;

// The column everything circles: the vertical axis through (0, 0, 90).
constexpr double centre_x = 0, centre_z = 90;

// Numbers with three decimals and a point, whatever the locale.
std::string num(double v)
{
    if (std::fabs(v) < 0.0005) v = 0;  // no "-0.000"
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    return std::string(buf, r.ptr);
}

std::string nums(const std::vector<double>& v)
{
    std::string s;
    for (double x : v) s += " " + num(x);
    return s;
}

// An anim block with keys every `spacing` from 0 to the end of the part; at(t) gives a key's channels.
// Tension, bias and continuity stay 0: a Catmull-Rom curve through the samples.
std::string anim(int channels, double spacing, const std::function<std::vector<double>(double)>& at)
{
    int keys = static_cast<int>(std::lround(part_end / spacing)) + 1;
    std::string s = "    anim {\n      infoch " + std::to_string(channels) + "\n      keynum " + std::to_string(keys) + "\n";
    for (int k = 0; k < keys; ++k) {
        double t = k * spacing;
        s += "      key " + num(t) + nums(at(t)) + " 0 0 0\n";
    }
    return s + "    }\n";
}

// How much a light leads the music at time t: each phrase one light swells on its downbeat and fades
// through the phrase; in the last phrase all three do.
double swell(int light, double t)
{
    int p = static_cast<int>(t / phrase + 1e-9);
    bool leads = p >= 7 || p % 3 == light;
    double since = t - p * phrase;
    return leads ? 0.5 + 0.5 * std::exp(-since / 2.7) : 0.5;
}

struct light_design {
    int rgb[3];
    std::function<std::vector<double>(double)> path;  // x, y, z at time t
};

std::string light(int index, const light_design& d)
{
    std::string s = "light {\n    type omni\n";
    s += "    color " + std::to_string(d.rgb[0]) + " " + std::to_string(d.rgb[1]) + " " + std::to_string(d.rgb[2]) + "\n";
    s += "    intensity 1.0\n    falloff 0.0\n";
    s += anim(6, beat, [&](double t) {
        std::vector<double> v = d.path(t);
        double k = swell(index, t);
        for (int c = 0; c < 3; ++c) v.push_back(d.rgb[c] * k);
        return v;
    });
    return s + "}\n";
}

// A sphere circling the column: orbit radius, turns over the part, phase, hop height and hops per phrase.
std::string sphere(int id, double r, const char* rgb, double diffuse, double reflection, int n, double orbit,
                   double turns, double phase, double hop, double hops)
{
    std::string s = "object {\n    type sphere\n    id " + std::to_string(id) + "\n    radius " + num(r) + "\n";
    s += "    color " + std::string(rgb) + "\n    diffuse " + num(diffuse) + "\n    specular 0.9\n";
    s += "    n_value " + std::to_string(n) + "\n    reflection " + num(reflection) + "\n";
    s += anim(3, beat / 2, [=](double t) {
        double a = phase + turn * turns * t / part_end;
        double y = r + 0.5 + hop * std::fabs(std::sin(pi * hops * t / phrase));
        return std::vector<double>{centre_x + orbit * std::sin(a), y, centre_z - orbit * std::cos(a)};
    });
    return s + "}\n";
}

} // namespace

std::string make_scene_rrm()
{
    std::string s = "__rrm__\n\nambient 0.1\nbgcolor 2 10 20\n\n";

    // The camera sweeps half-way round the column, coming down from high and far to skim the water
    // mid-part, then rising again; it looks at a point drifting about the column's foot.
    s += "camera {\n    width 80\n    height 40\n    zoom 62\n";
    s += anim(6, phrase / 2, [](double t) {
        double u = t / part_end;
        double a = -0.75 + 1.9 * u;
        double dist = 120 - 45 * std::sin(pi * u);
        double h = 20 + 22 * std::cos(pi * u) * std::cos(pi * u) + 4 * std::sin(turn * u * 3);
        return std::vector<double>{centre_x + dist * std::sin(a), h, centre_z - dist * std::cos(a),
                                   centre_x + 12 * std::sin(turn * u * 2), 9 + 4 * std::sin(turn * u),
                                   centre_z + 8 * std::cos(turn * u * 2)};
    });
    s += "}\n\n";

    // Amber high above, circling once; warm white wandering over the camera's side; teal low over the sea.
    s += light(0, {{255, 150, 50}, [](double t) {
                       double a = turn * t / part_end;
                       return std::vector<double>{centre_x + 70 * std::sin(a + 2.2), 60, centre_z - 70 * std::cos(a + 2.2)};
                   }});
    s += light(1, {{255, 232, 200}, [](double t) {
                       double a = turn * t / (2 * part_end);
                       return std::vector<double>{centre_x - 60 * std::cos(a), 75 + 10 * std::sin(3 * a),
                                                  centre_z - 80 + 30 * std::sin(2 * a)};
                   }});
    s += light(2, {{40, 210, 200}, [](double t) {
                       double a = -turn * 1.5 * t / part_end;
                       return std::vector<double>{centre_x + 55 * std::sin(a), 28, centre_z + 55 * std::cos(a)};
                   }});
    s += "\n";

    // The sea floor: deep teal squares, half of them black, mirroring the spheres.
    s += "object {\n    type plane\n    id 1\n    position 0 0 0\n    normal 0 1 0\n    color 20 110 130\n"
         "    diffuse 0.55\n    specular 0.9\n    n_value 2\n    reflection 0.35\n}\n";
    // The column: weathered stone, barely reflective.
    s += "object {\n    type cylinder\n    id 2\n    position " + num(centre_x) + " 0 " + num(centre_z) +
         "\n    direction 0 1 0\n    radius 6\n    length 120\n    color 150 125 100\n"
         "    diffuse 0.5\n    specular 0.5\n    n_value 8\n    reflection 0.15\n}\n";
    // A pearl, a deep-blue and a teal sphere, each on its own orbit and hop.
    s += sphere(3, 11, "200 205 215", 0.35, 0.6, 16, 34, 1.0, 0.0, 5, 1);
    s += sphere(4, 8, "40 70 170", 0.45, 0.5, 12, 52, -1.5, 2.1, 9, 2);
    s += sphere(5, 5.5, "30 160 150", 0.5, 0.45, 9, 22, 2.0, 4.2, 12, 4);
    // A pale moon half sunk beyond the horizon, caught by the lights.
    s += "object {\n    type sphere\n    id 6\n    position -170 18 600\n    radius 60\n    color 235 215 170\n"
         "    diffuse 0.24\n    specular 0.2\n    n_value 4\n    reflection 0.0\n}\n";
    return s;
}
