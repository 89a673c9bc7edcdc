#include "instruments.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

uint32_t noise_state = 0x1234567;
double noise()
{
    noise_state = noise_state * 1664525u + 1013904223u;
    return static_cast<double>(noise_state >> 8) / 8388608.0 - 1.0;
}

std::vector<int16_t> to16(const std::vector<double>& v, double gain = 1.0)
{
    double peak = 1e-9;
    for (double x : v) peak = std::max(peak, std::fabs(x));
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = static_cast<int16_t>(std::lround(v[i] / peak * 30000.0 * gain));
    return out;
}

// A band-limited single cycle of `length` samples from harmonic amplitudes (index 1 = fundamental).
std::vector<double> cycle(int length, const std::vector<double>& harmonics)
{
    std::vector<double> v(static_cast<size_t>(length), 0.0);
    for (int i = 0; i < length; ++i)
        for (size_t k = 1; k < harmonics.size(); ++k)
            v[static_cast<size_t>(i)] += harmonics[k] * std::sin(2 * pi * static_cast<double>(k) * i / length);
    return v;
}

std::vector<double> saw_harmonics(int n, double tilt = 1.0)
{
    std::vector<double> h(static_cast<size_t>(n) + 1, 0.0);
    for (int k = 1; k <= n; ++k) h[static_cast<size_t>(k)] = std::pow(1.0 / k, tilt);
    return h;
}

std::vector<double> pulse_harmonics(int n, double duty)
{
    std::vector<double> h(static_cast<size_t>(n) + 1, 0.0);
    for (int k = 1; k <= n; ++k) h[static_cast<size_t>(k)] = std::sin(pi * k * duty) / k;
    return h;
}

xm::instrument drum(const char* name, std::vector<double> v, double rate, uint8_t volume, uint8_t pan = 128)
{
    xm::instrument ins;
    ins.name = name;
    ins.data = to16(v);
    ins.volume = volume;
    ins.panning = pan;
    xm::tune(ins, rate, 440.0 * std::pow(2.0, -9.0 / 12.0));  // C-4 plays the sample as recorded
    return ins;
}

xm::instrument looped(const char* name, std::vector<double> v, double rate, double pitch, uint8_t volume)
{
    xm::instrument ins;
    ins.name = name;
    ins.data = to16(v);
    ins.loop_start = 0;
    ins.loop_length = static_cast<uint32_t>(v.size());
    ins.volume = volume;
    xm::tune(ins, rate, pitch);
    return ins;
}

} // namespace

std::vector<xm::instrument> instruments()
{
    const double dr = 22050;  // drums and noises
    std::vector<xm::instrument> list;

    std::vector<double> kick(static_cast<size_t>(dr * 0.45));
    double phase = 0;
    for (size_t i = 0; i < kick.size(); ++i) {
        double t = static_cast<double>(i) / dr;
        double f = 45 + 105 * std::exp(-t * 28);  // 150 Hz falling to 45 Hz
        phase += 2 * pi * f / dr;
        kick[i] = std::sin(phase) * std::exp(-t * 7) + (t < 0.004 ? noise() * 0.3 * (1 - t / 0.004) : 0);
    }
    list.push_back(drum("kick", kick, dr, 64));

    std::vector<double> snare(static_cast<size_t>(dr * 0.28));
    double lp = 0;
    for (size_t i = 0; i < snare.size(); ++i) {
        double t = static_cast<double>(i) / dr;
        lp += (noise() - lp) * 0.55;
        snare[i] = lp * std::exp(-t * 16) * 0.9 + std::sin(2 * pi * 185 * t) * std::exp(-t * 30) * 0.7;
    }
    list.push_back(drum("snare", snare, dr, 52));

    auto hat = [&](double seconds, double decay) {
        std::vector<double> v(static_cast<size_t>(dr * seconds));
        double prev = 0, hp = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            double t = static_cast<double>(i) / dr, n = noise();
            hp = 0.7 * (hp + n - prev);  // high pass
            prev = n;
            v[i] = hp * std::exp(-t * decay);
        }
        return v;
    };
    list.push_back(drum("closed hat", hat(0.06, 70), dr, 30, 150));
    list.push_back(drum("open hat", hat(0.35, 9), dr, 26, 110));

    std::vector<double> clap(static_cast<size_t>(dr * 0.3));
    lp = 0;
    for (size_t i = 0; i < clap.size(); ++i) {
        double t = static_cast<double>(i) / dr;
        double bursts = t < 0.03 ? (std::fmod(t, 0.01) < 0.004 ? 1.0 : 0.25) : 1.0;
        lp += (noise() - lp) * 0.45;
        clap[i] = lp * bursts * std::exp(-(t < 0.03 ? 0 : t - 0.03) * 18);
    }
    list.push_back(drum("clap", clap, dr, 44));

    std::vector<double> crash(static_cast<size_t>(dr * 1.6));
    double p1 = 0, h1 = 0;
    for (size_t i = 0; i < crash.size(); ++i) {
        double t = static_cast<double>(i) / dr, n = noise();
        h1 = 0.85 * (h1 + n - p1);
        p1 = n;
        crash[i] = h1 * std::exp(-t * 2.6) * (t < 0.002 ? t / 0.002 : 1);
    }
    list.push_back(drum("crash", crash, dr, 34));

    // Pitched instruments: single cycles (or a long cycle of detuned saws) looped at 44100 Hz.
    const double pr = 44100;
    xm::instrument bass = looped("bass", cycle(128, saw_harmonics(24, 1.15)), pr, pr / 128, 50);
    for (int i = 0; i < 128; ++i) bass.data[static_cast<size_t>(i)] = static_cast<int16_t>(bass.data[static_cast<size_t>(i)] * 0.9);
    bass.volume_envelope = {{{0, 64}, {6, 52}, {30, 40}, {200, 30}}, 2};
    bass.fadeout = 2000;
    list.push_back(bass);

    // Three saws of 200, 201 and 199 cycles in one loop beat slowly against each other.
    std::vector<double> pad(20000, 0.0);
    for (int voice : {200, 201, 199}) {
        std::vector<double> h = saw_harmonics(14, 1.3);
        for (size_t i = 0; i < pad.size(); ++i)
            for (size_t k = 1; k < h.size(); ++k)
                pad[i] += h[k] * std::sin(2 * pi * static_cast<double>(k) * voice * static_cast<double>(i) / 20000.0);
    }
    xm::instrument pad_ins = looped("pad", pad, pr, pr * 200 / 20000, 40);
    pad_ins.volume_envelope = {{{0, 0}, {40, 44}, {80, 56}, {120, 52}}, 3};
    pad_ins.fadeout = 300;
    list.push_back(pad_ins);

    xm::instrument lead = looped("lead", cycle(128, pulse_harmonics(20, 0.3)), pr, pr / 128, 40);
    lead.volume_envelope = {{{0, 40}, {4, 64}, {20, 50}, {100, 44}}, 3};
    lead.fadeout = 1200;
    lead.vibrato_type = 0;
    lead.vibrato_sweep = 40;
    lead.vibrato_depth = 6;
    lead.vibrato_rate = 10;
    lead.panning = 150;
    list.push_back(lead);

    xm::instrument pluck = looped("pluck", cycle(128, saw_harmonics(18, 1.4)), pr, pr / 128, 36);
    pluck.volume_envelope = {{{0, 64}, {8, 32}, {24, 12}, {60, 0}}, -1};
    pluck.panning = 96;
    list.push_back(pluck);

    xm::instrument sub = looped("sub drone", cycle(128, {0, 1, 0.15, 0.05}), pr, pr / 128, 44);
    sub.volume_envelope = {{{0, 0}, {60, 64}}, 1};
    sub.fadeout = 200;
    list.push_back(sub);

    std::vector<double> riser(static_cast<size_t>(dr * 3.1));
    double band = 0, low = 0;
    for (size_t i = 0; i < riser.size(); ++i) {
        double t = static_cast<double>(i) / riser.size();
        double k = 0.02 + 0.5 * t * t;  // the filter opens as it rises
        low += (noise() - low) * k;
        band += (low - band) * k;
        riser[i] = (low - band) * (0.1 + 0.9 * t * t);
    }
    list.push_back(drum("riser", riser, dr, 40));
    return list;
}

