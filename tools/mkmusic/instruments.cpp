#include "instruments.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double RATE = 44100;  // every sample is recorded at this rate

// A fixed-seed noise source, so the module comes out the same on every build.
uint32_t noise_state = 0x1234567;
double noise()
{
    noise_state = noise_state * 1664525u + 1013904223u;
    return static_cast<double>(noise_state >> 8) / 8388608.0 - 1.0;
}

// Normalised to a peak of `peak` (of 32767).
std::vector<int16_t> to16(const std::vector<double>& v, double peak = 30000.0)
{
    double top = 1e-9;
    for (double x : v) top = std::max(top, std::fabs(x));
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = static_cast<int16_t>(std::lround(v[i] / top * peak));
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

// v through tanh, driven so that its peak meets tanh(drive).
std::vector<double> soft_clip(std::vector<double> v, double drive)
{
    double top = 1e-9;
    for (double x : v) top = std::max(top, std::fabs(x));
    for (double& x : v) x = std::tanh(drive * x / top);
    return v;
}

// The sine amplitudes of the first n harmonics of one cycle (an odd waveform has no others).
std::vector<double> harmonics_of(const std::vector<double>& v, int n)
{
    std::vector<double> h(static_cast<size_t>(n) + 1, 0.0);
    size_t len = v.size();
    for (int k = 1; k <= n; ++k)
        for (size_t i = 0; i < len; ++i)
            h[static_cast<size_t>(k)] += 2.0 / static_cast<double>(len) * v[i] * std::sin(2 * pi * k * static_cast<double>(i) / static_cast<double>(len));
    return h;
}

std::vector<double> saw_harmonics(int n, double tilt = 1.0)
{
    std::vector<double> h(static_cast<size_t>(n) + 1, 0.0);
    for (int k = 1; k <= n; ++k) h[static_cast<size_t>(k)] = std::pow(1.0 / k, tilt);
    return h;
}

// A pulse of the given duty cycle, its harmonics tapered by Lanczos' sigma factors so that the band-limited
// edges do not ring: no overshoot to lift the peak over the body of the wave.
std::vector<double> pulse_harmonics(int n, double duty)
{
    std::vector<double> h(static_cast<size_t>(n) + 1, 0.0);
    for (int k = 1; k <= n; ++k) {
        double x = pi * k / (n + 1);
        h[static_cast<size_t>(k)] = std::sin(pi * k * duty) / k * std::sin(x) / x;
    }
    return h;
}

// A one-shot sample played as recorded by C-4.
xm::instrument one_shot(const char* name, const std::vector<double>& v, int volume, int pan)
{
    xm::instrument ins;
    ins.name = name;
    xm::sample s;
    s.data = to16(v);
    s.volume = static_cast<uint8_t>(volume);
    s.panning = static_cast<uint8_t>(pan);
    xm::tune(s, RATE, 440.0 * std::pow(2.0, -9.0 / 12.0));
    ins.samples.push_back(std::move(s));
    return ins;
}

// A pitched single-cycle instrument with one sample per octave: each holds only the harmonics that stay
// under `ceiling_hz` at the top note of its octave, so high notes do not fold back.
xm::instrument keyed(const char* name, std::vector<double> (*harmonics)(int), int most, double ceiling_hz,
                     int volume, int pan)
{
    constexpr int LENGTH = 256;
    xm::instrument ins;
    ins.name = name;
    for (int octave = 0; octave < 8; ++octave) {
        double top = 261.63 * std::pow(2.0, octave - 4 + 1);  // the C above the octave
        int n = std::clamp(static_cast<int>(ceiling_hz / top), 1, most);
        xm::sample s;
        s.data = to16(cycle(LENGTH, harmonics(n)));
        s.loop_length = LENGTH;
        s.volume = static_cast<uint8_t>(volume);
        s.panning = static_cast<uint8_t>(pan);
        xm::tune(s, RATE, RATE / LENGTH);
        ins.samples.push_back(std::move(s));
        for (int k = 0; k < 12; ++k) ins.key_map.push_back(static_cast<uint8_t>(octave));
    }
    return ins;
}

// Multiplies the last `seconds` of v by a half-cosine so it ends on zero.
void fade_end(std::vector<double>& v, double seconds)
{
    size_t n = std::min(v.size(), static_cast<size_t>(seconds * RATE));
    for (size_t i = 0; i < n; ++i) {
        double x = static_cast<double>(i) / static_cast<double>(n);
        v[v.size() - 1 - i] *= 0.5 - 0.5 * std::cos(pi * x);
    }
}

// One-pole high pass at roughly `hz`.
struct high_pass {
    double a, prev_in = 0, out = 0;
    explicit high_pass(double hz) : a(1.0 / (1.0 + 2 * pi * hz / RATE)) {}
    double operator()(double x)
    {
        out = a * (out + x - prev_in);
        prev_in = x;
        return out;
    }
};
// One-pole low pass at roughly `hz`.
struct low_pass {
    double k, out = 0;
    explicit low_pass(double hz) : k(1.0 - std::exp(-2 * pi * hz / RATE)) {}
    double operator()(double x) { return out += (x - out) * k; }
};

std::vector<double> seconds_of(double s) { return std::vector<double>(static_cast<size_t>(s * RATE), 0.0); }

} // namespace

std::vector<xm::instrument> instruments()
{
    std::vector<xm::instrument> list;

    // Kick: a click, then a sine falling from 170 to 46 Hz that holds its strength for 35 ms before it decays,
    // driven into a soft clip so the short body carries more weight for its peak; the tail fades to zero.
    std::vector<double> kick = seconds_of(0.28);
    double phase = 0;
    high_pass click_hp(2500);
    for (size_t i = 0; i < kick.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double f = 46 + 124 * std::exp(-t * 30);
        phase += 2 * pi * f / RATE;
        double strength = std::exp(-std::max(0.0, t - 0.035) * 16);
        double body = std::tanh(3.0 * std::sin(phase) * strength) / std::tanh(3.0);
        double click = click_hp(noise()) * std::exp(-t * 900) * 0.8 + std::sin(2 * pi * 1800 * t) * std::exp(-t * 500) * 0.3;
        kick[i] = body + click;
    }
    fade_end(kick, 0.08);
    list.push_back(one_shot("kick", kick, MIX_VOLUME[KICK], 128));

    // Snare: two tonal modes under bright noise that carries it through the mix, through a soft clip that
    // takes the noise's stray peaks off.
    std::vector<double> snare = seconds_of(0.3);
    high_pass snare_hp(1200);
    low_pass snare_lp(9000);
    for (size_t i = 0; i < snare.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double body = (std::sin(2 * pi * 185 * t) + 0.5 * std::sin(2 * pi * 330 * t)) * std::exp(-t * 28);
        double rattle = snare_lp(snare_hp(noise())) * std::exp(-t * 15);
        snare[i] = body * 0.55 + rattle * 1.3;
    }
    snare = soft_clip(snare, 2.0);
    fade_end(snare, 0.05);
    list.push_back(one_shot("snare", snare, MIX_VOLUME[SNARE], 124));

    auto hat = [](double length, double decay) {
        std::vector<double> v = seconds_of(length);
        high_pass a(6500), b(6500);
        for (size_t i = 0; i < v.size(); ++i) {
            double t = static_cast<double>(i) / RATE;
            // Noise plus three inharmonic squares for a metallic ring.
            double metal = 0;
            for (double f : {3140.0, 4721.0, 6983.0}) metal += std::sin(2 * pi * f * t) > 0 ? 0.15 : -0.15;
            v[i] = b(a(noise() + metal)) * std::exp(-t * decay);
        }
        fade_end(v, 0.01);
        return v;
    };
    list.push_back(one_shot("closed hat", hat(0.07, 60), MIX_VOLUME[HAT], 196));
    list.push_back(one_shot("open hat", hat(0.4, 8), MIX_VOLUME[OPEN_HAT], 176));

    std::vector<double> clap = seconds_of(0.32);
    high_pass clap_hp(900);
    low_pass clap_lp(5000);
    for (size_t i = 0; i < clap.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double bursts = t < 0.03 ? std::exp(-std::fmod(t, 0.01) * 400) : std::exp(-(t - 0.03) * 14);
        clap[i] = clap_lp(clap_hp(noise())) * bursts;
    }
    clap = soft_clip(clap, 2.0);
    fade_end(clap, 0.04);
    list.push_back(one_shot("clap", clap, MIX_VOLUME[CLAP], 64));

    std::vector<double> crash = seconds_of(2.0);
    high_pass crash_hp(3000);
    for (size_t i = 0; i < crash.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double metal = 0;
        for (double f : {2217.0, 3377.0, 5113.0, 7349.0}) metal += std::sin(2 * pi * f * t + f) > 0 ? 0.1 : -0.1;
        crash[i] = crash_hp(noise() + metal) * std::exp(-t * 2.2) * std::min(1.0, t / 0.002);
    }
    fade_end(crash, 0.3);
    list.push_back(one_shot("crash", crash, MIX_VOLUME[CRASH], 56));

    // Bass: a bright saw with a touch of square, through a soft clip (more weight for its peak), one sample
    // per octave.
    xm::instrument bass = keyed(
        "bass",
        [](int n) {
            static const std::vector<double> all = [] {
                std::vector<double> h = saw_harmonics(60, 1.0);
                for (size_t k = 1; k < h.size(); k += 2) h[k] += 0.4 / static_cast<double>(k);
                return harmonics_of(soft_clip(cycle(2048, h), 1.8), 60);
            }();
            return std::vector<double>(all.begin(), all.begin() + n + 1);
        },
        60, 15000, MIX_VOLUME[BASS], 128);
    bass.volume_envelope = {{{0, 64}, {4, 56}, {24, 44}, {120, 36}}, 3};
    bass.fadeout = 3000;
    list.push_back(bass);

    // Pad: five saws in one long loop (400, 401 and 399 cycles, an octave at 800 and a fifth above it)
    // beating slowly against each other; one sample per octave, each through a two-pole high pass at
    // 200 Hz taken at the middle of its octave, so the pads leave the low mids to the bass and the kick.
    constexpr int PAD_LENGTH = 40000;
    constexpr double PAD_PITCH = RATE * 400 / PAD_LENGTH;
    std::vector<std::vector<double>> pads;
    for (int octave = 3; octave <= 5; ++octave) {
        double middle = 261.63 * std::pow(2.0, octave - 4 + 0.5);
        std::vector<double> pad(PAD_LENGTH, 0.0);
        struct voice {
            int cycles, harmonics;
            double level;
        };
        for (voice v : {voice{400, 22, 1.0}, voice{401, 22, 0.9}, voice{399, 22, 0.9}, voice{802, 9, 0.35},
                        voice{1199, 6, 0.18}}) {
            std::vector<double> h = saw_harmonics(v.harmonics, 1.25);
            double offset = v.cycles * 0.37;
            for (size_t k = 1; k < h.size(); ++k) {
                double x = std::pow(middle * k * v.cycles / 400 / 200.0, 2);
                double a = v.level * h[k] * x / std::sqrt(1 + x * x);
                for (size_t i = 0; i < pad.size(); ++i)
                    pad[i] += a * std::sin(2 * pi * static_cast<double>(k) * (v.cycles * static_cast<double>(i) / PAD_LENGTH + offset));
            }
        }
        pads.push_back(std::move(pad));
    }
    // One scale for the three, so the high pass stays heard.
    auto top = [](const std::vector<double>& v) {
        double t = 0;
        for (double x : v) t = std::max(t, std::fabs(x));
        return t;
    };
    double loudest = 0;
    for (const std::vector<double>& pad : pads) loudest = std::max(loudest, top(pad));
    xm::instrument pad_ins;
    pad_ins.name = "pad";
    for (const std::vector<double>& pad : pads) {
        xm::sample s;
        s.data = to16(pad, 30000.0 * top(pad) / loudest);
        s.loop_length = PAD_LENGTH;
        s.volume = MIX_VOLUME[PAD];
        xm::tune(s, RATE, PAD_PITCH);
        pad_ins.samples.push_back(std::move(s));
    }
    // Octaves below 3 take the lowest sample, above 5 the highest.
    for (int octave = 0; octave < 8; ++octave)
        for (int k = 0; k < 12; ++k) pad_ins.key_map.push_back(static_cast<uint8_t>(std::clamp(octave, 3, 5) - 3));
    pad_ins.volume_envelope = {{{0, 0}, {10, 48}, {30, 64}, {80, 58}}, 3};
    pad_ins.fadeout = 500;
    list.push_back(pad_ins);

    // Lead: a pulse a little left of the middle; its double, a slightly wider pulse at the same pitch a little
    // right (copies a few cents apart would beat, and summed to mono a held note would swell and sink); its
    // echo a darker copy.
    xm::instrument lead = keyed(
        "lead", [](int n) { return pulse_harmonics(n, 0.3); }, 40, 16000, MIX_VOLUME[LEAD], 128 - LEAD_SPREAD);
    lead.volume_envelope = {{{0, 44}, {3, 64}, {16, 52}, {100, 46}}, 3};
    lead.fadeout = 1400;
    list.push_back(lead);
    xm::instrument echo = keyed(
        "lead echo", [](int n) { return pulse_harmonics(std::max(1, n / 2), 0.3); }, 20, 9000, MIX_VOLUME[ECHO], 128 - STEREO_SPREAD);
    echo.volume_envelope = lead.volume_envelope;
    echo.fadeout = 1400;
    list.push_back(echo);

    xm::instrument pluck = keyed("pluck", [](int n) { return saw_harmonics(n, 1.3); }, 30, 14000, MIX_VOLUME[PLUCK], 128 + STEREO_SPREAD);
    pluck.volume_envelope = {{{0, 64}, {6, 34}, {20, 14}, {60, 0}}, -1};
    list.push_back(pluck);

    xm::instrument sub = keyed("sub drone", [](int) { return std::vector<double>{0, 1, 0.12, 0.04}; }, 3, 1e9, MIX_VOLUME[SUB], 128);
    sub.volume_envelope = {{{0, 0}, {60, 64}}, 1};
    sub.fadeout = 300;
    list.push_back(sub);

    // Riser: eight beats of noise through a band that opens as it rises, over a rising sine. It stops 20 ms
    // short of the eighth beat (the player's beat is a little shorter than 60/156 s), so it has ended when
    // the row it leads into is reached.
    std::vector<double> riser = seconds_of(8 * 60.0 / 156 - 0.02);
    double band = 0, low = 0, sweep = 0;
    for (size_t i = 0; i < riser.size(); ++i) {
        double t = static_cast<double>(i) / static_cast<double>(riser.size());
        double k = 0.01 + 0.35 * t * t;
        low += (noise() - low) * k;
        band += (low - band) * k;
        sweep += 2 * pi * (200 + 1400 * t * t) / RATE;
        riser[i] = ((low - band) * 2.0 + 0.25 * std::sin(sweep)) * (0.05 + 0.95 * t * t);
    }
    fade_end(riser, 0.01);
    list.push_back(one_shot("riser", riser, MIX_VOLUME[RISER], 128));

    xm::instrument lead_double = keyed(
        "lead double", [](int n) { return pulse_harmonics(n, 0.34); }, 40, 16000, MIX_VOLUME[LEAD_DOUBLE], 128 + LEAD_SPREAD);
    lead_double.volume_envelope = lead.volume_envelope;
    lead_double.fadeout = lead.fadeout;
    list.push_back(lead_double);
    return list;
}
