// The music builder: synthesises the instruments and composes the show's module, D minor at 156 BPM,
// with the sync marks of the show script in a channel of their own.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "xm.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------------------
// Instruments
// ---------------------------------------------------------------------------------------------------

enum { KICK = 1, SNARE, HAT, OPEN_HAT, CLAP, CRASH, BASS, PAD, LEAD, PLUCK, SUB, RISER };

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

// ---------------------------------------------------------------------------------------------------
// Composition
// ---------------------------------------------------------------------------------------------------

constexpr int channels = 14;
enum { CH_KICK, CH_SNARE, CH_HAT, CH_BASS, CH_PAD1, CH_PAD2, CH_PAD3, CH_LEAD, CH_ARP, CH_ECHO, CH_SUB, CH_FX,
       CH_MARKS, CH_PERC };

constexpr int rows_per_beat = 4, rows_per_bar = 16;

// The show script: each part's length in beats and its marks (beat, value) counted from its start.
struct part_script {
    int beats;
    std::vector<std::pair<int, int>> marks;
};
std::vector<part_script> show_script()
{
    std::vector<part_script> s(7);
    s[0] = {140, {{104, 2}}};
    for (int b = 112; b <= 132; b += 4) s[0].marks.push_back({b, 4});
    s[0].marks.push_back({134, 5});
    s[1] = {112, {}};
    for (int b = 16; b <= 44; b += 2) s[1].marks.push_back({b, 3});
    for (int b = 84; b <= 108; b += 4) s[1].marks.push_back({b, 3});
    s[2] = {64, {}};
    for (int b = 8; b <= 56; b += 8) s[2].marks.push_back({b, 4});
    s[3] = {60, {}};
    s[4] = {84, {}};
    s[5] = {40, {}};
    s[6] = {56, {}};
    for (part_script& p : s) p.marks.push_back({p.beats, 1});  // each part ends on mark 1
    return s;
}

// Notes: semitone 0 = C; XM note = octave * 12 + semitone + 1.
int note(int semitone, int octave) { return octave * 12 + semitone + 1; }
enum { C = 0, Cs = 1, D = 2, E = 4, F = 5, G = 7, A = 9, Bb = 10, B = 11 };

struct chord {
    int root;
    bool minor;
    int tone(int index) const  // chord tones upward from the root: 0 root, 1 third, 2 fifth, 3 octave...
    {
        static const int minor_steps[] = {0, 3, 7}, major_steps[] = {0, 4, 7};
        int octave = index / 3, i = index % 3;
        return root + (minor ? minor_steps[i] : major_steps[i]) + 12 * octave;
    }
};
const chord Dm{D, true}, Bbmaj{Bb, false}, Fmaj{F, false}, Cmaj{C, false}, Gm{G, true}, Amaj{A, false},
    Am{A, true};
const std::vector<chord> main_theme = {Dm, Bbmaj, Fmaj, Cmaj};
const std::vector<chord> tension = {Dm, Gm, Bbmaj, Amaj};
const std::vector<chord> lift = {Dm, Cmaj, Gm, Amaj};

struct song {
    std::vector<xm::cell> cells;  // whole song, row-major
    int rows;
    explicit song(int r) : cells(static_cast<size_t>(r) * channels), rows(r) {}
    xm::cell& at(int row, int ch) { return cells[static_cast<size_t>(row) * channels + ch]; }
    void play(int row, int ch, int n, int ins, int vol)
    {
        if (row < 0 || row >= rows) return;
        xm::cell& c = at(row, ch);
        c.note = static_cast<uint8_t>(n);
        c.instrument = static_cast<uint8_t>(ins);
        c.volume = static_cast<uint8_t>(0x10 + std::max(0, std::min(64, vol)));
    }
    void off(int row, int ch)
    {
        if (row < 0 || row >= rows || at(row, ch).note) return;
        at(row, ch).note = xm::KEY_OFF;
    }
};

// A chord's three pad voices kept close together around F-4.
std::vector<int> voicing(const chord& c)
{
    std::vector<int> v;
    for (int i = 0; i < 3; ++i) {
        int s = c.tone(i);
        while (s < F - 12 + 12 * 1 + 0) s += 12;  // from F-3 upwards
        while (s > F + 12) s -= 12;
        v.push_back(s);
    }
    return v;
}

struct section {
    song& s;
    int start;  // first row
    int bars;
    int row(int bar, int r = 0) const { return start + bar * rows_per_bar + r; }
};

void pads(section x, const std::vector<chord>& prog, int bars_per_chord, int from, int to, int vol0, int vol1)
{
    for (int bar = from; bar < to; bar += bars_per_chord) {
        const chord& c = prog[static_cast<size_t>((bar / bars_per_chord) % static_cast<int>(prog.size()))];
        std::vector<int> v = voicing(c);
        int vol = vol0 + (vol1 - vol0) * (bar - from) / std::max(1, to - from);
        for (int i = 0; i < 3; ++i) x.s.play(x.row(bar), CH_PAD1 + i, note(v[static_cast<size_t>(i)] % 12, 3 + v[static_cast<size_t>(i)] / 12), PAD, vol);
    }
    for (int i = 0; i < 3; ++i) x.s.off(x.row(to) - 1, CH_PAD1 + i);
}

void bassline(section x, const std::vector<chord>& prog, int bars_per_chord, int from, int to, int vol, int style)
{
    // Rows in the bar where the bass plays: driving eighths with a syncopated push, or a sparse figure.
    static const int drive[] = {0, 3, 6, 8, 10, 12, 14};
    static const int sparse[] = {0, 6, 10};
    for (int bar = from; bar < to; ++bar) {
        const chord& c = prog[static_cast<size_t>((bar / bars_per_chord) % static_cast<int>(prog.size()))];
        int root = c.root;
        if (style == 0) {
            for (int r : drive) {
                int n = (r == 12 || r == 6) ? note(root, 2) : note(root, 1);  // octave jumps
                if (r == 14 && bar % 2 == 1) n = note(c.tone(2) % 12, 1);     // passing fifth
                x.s.play(x.row(bar, r), CH_BASS, n, BASS, vol - (r % 4 ? 8 : 0));
            }
        } else {
            for (int r : sparse) x.s.play(x.row(bar, r), CH_BASS, note(root, r == 10 ? 2 : 1), BASS, vol);
        }
    }
    x.s.off(x.row(to) - 1, CH_BASS);
}

enum drum_style { FOUR, BREAK, HALF, HATS_ONLY };
void drums(section x, int from, int to, drum_style style, int vol)
{
    for (int bar = from; bar < to; ++bar) {
        for (int r = 0; r < 16; ++r) {
            int row = x.row(bar, r);
            bool kick = false, snare = false;
            switch (style) {
            case FOUR: kick = r % 4 == 0 || (r == 14 && bar % 4 == 3); snare = r == 4 || r == 12; break;
            case BREAK: kick = r == 0 || r == 6 || r == 10 || (r == 3 && bar % 2); snare = r == 4 || r == 12 || (r == 15 && bar % 2 == 0); break;
            case HALF: kick = r == 0 || (r == 11 && bar % 2); snare = r == 8; break;
            case HATS_ONLY: break;
            }
            if (kick) x.s.play(row, CH_KICK, note(C, 4), KICK, vol);
            if (snare) x.s.play(row, CH_SNARE, note(C, 4), SNARE, vol - (r == 15 ? 24 : 4));
            if (r % 2 == 0) {
                bool open = style != HALF && r == 14 && bar % 2 == 1;
                x.s.play(row, CH_HAT, note(C, 4), open ? OPEN_HAT : HAT, (r % 4 == 2 ? vol - 6 : vol - 18));
            } else if (style == BREAK && r % 4 == 3) {
                x.s.play(row, CH_HAT, note(C, 4), HAT, vol - 26);
            }
        }
    }
}

// The bar before a change: a snare roll rising in volume and a crash on the downbeat that follows.
void fill(section x, int bar, int vol)
{
    for (int r = 8; r < 16; ++r) x.s.play(x.row(bar, r), CH_SNARE, note(C, 4), SNARE, vol - 24 + 3 * (r - 8));
    x.s.play(x.row(bar, 0), CH_KICK, note(C, 4), KICK, vol);
    x.s.play(x.row(bar, 6), CH_KICK, note(C, 4), KICK, vol);
}

void crash(section x, int row, int vol) { x.s.play(row, CH_FX, note(C, 4), CRASH, vol); }

void arpeggio(section x, const std::vector<chord>& prog, int bars_per_chord, int from, int to, int vol0, int vol1, int step)
{
    static const int shape[] = {0, 1, 2, 3, 4, 3, 2, 1};
    for (int bar = from; bar < to; ++bar) {
        const chord& c = prog[static_cast<size_t>((bar / bars_per_chord) % static_cast<int>(prog.size()))];
        int vol = vol0 + (vol1 - vol0) * (bar - from) / std::max(1, to - from);
        for (int r = 0, i = 0; r < 16; r += step, ++i) {
            int t = c.tone(shape[i % 8]);
            x.s.play(x.row(bar, r), CH_ARP, note(t % 12, 4 + t / 12), PLUCK, vol - (r % 4 ? 6 : 0));
        }
    }
}

// Lead phrases built from chord tones: (row, chord tone index, volume drop). Two answering motifs and a
// cadence that ends each four-bar line.
struct hit {
    int row, tone, drop;
};
const std::vector<std::vector<hit>> motifs = {
    {{0, 5, 0}, {3, 4, 8}, {6, 5, 4}, {8, 6, 0}, {12, 4, 6}},
    {{0, 6, 0}, {2, 5, 8}, {4, 4, 4}, {8, 3, 0}, {10, 4, 8}, {14, 5, 6}},
    {{0, 4, 0}, {4, 5, 6}, {6, 4, 8}, {8, 3, 2}},
};

void lead(section x, const std::vector<chord>& prog, int bars_per_chord, int from, int to, int vol, bool echo,
          int octave_shift = 0)
{
    for (int bar = from; bar < to; ++bar) {
        const chord& c = prog[static_cast<size_t>((bar / bars_per_chord) % static_cast<int>(prog.size()))];
        const std::vector<hit>& m = motifs[static_cast<size_t>((bar - from) % 4 == 3 ? 2 : (bar - from) % 2)];
        for (const hit& h : m) {
            int t = c.tone(h.tone);
            int n = note(t % 12, 3 + t / 12 + octave_shift);
            x.s.play(x.row(bar, h.row), CH_LEAD, n, LEAD, vol - h.drop);
            if (echo) x.s.play(x.row(bar, h.row) + 3, CH_ECHO, n, LEAD, (vol - h.drop) / 3);
        }
    }
    x.s.off(x.row(to) - 1, CH_LEAD);
    x.s.off(x.row(to) - 1, CH_ECHO);
}

void drone(section x, int from, int to, int vol)
{
    for (int bar = from; bar < to; bar += 8) x.s.play(x.row(bar), CH_SUB, note(D, 2), SUB, vol);
    x.s.off(x.row(to) - 1, CH_SUB);
}

void riser(section x, int bar) { x.s.play(x.row(bar), CH_FX, note(C, 4), RISER, 48); }

void compose(song& s, const std::vector<int>& part_start)
{
    // 0: particles. Pads and drone, the arpeggio creeping in, a riser into the logo, then drums and bass.
    section p0{s, part_start[0], 35};
    pads(p0, tension, 2, 0, 26, 20, 44);
    drone(p0, 0, 35, 40);
    arpeggio(p0, tension, 2, 12, 26, 8, 30, 2);
    riser(p0, 24);
    crash(p0, p0.row(26), 48);
    pads(p0, main_theme, 1, 26, 35, 44, 48);
    drums(p0, 26, 34, FOUR, 56);
    bassline(p0, main_theme, 1, 26, 35, 48, 0);
    arpeggio(p0, main_theme, 1, 26, 35, 30, 34, 2);
    for (int beat = 112; beat <= 132; beat += 4) crash(p0, p0.start + beat * rows_per_beat, 40);  // light pulses
    riser(p0, 32);
    crash(p0, p0.start + 134 * rows_per_beat, 56);  // the swell
    fill(p0, 34, 56);

    // 1: distortion and flight. The main theme with full drums; a melt from beat 60, the flight from 80.
    section p1{s, part_start[1], 28};
    crash(p1, p1.row(0), 52);
    pads(p1, main_theme, 1, 0, 28, 40, 40);
    drums(p1, 0, 15, FOUR, 58);
    bassline(p1, main_theme, 1, 0, 15, 50, 0);
    lead(p1, main_theme, 1, 4, 15, 44, true);
    for (int beat = 16; beat <= 44; beat += 2) s.play(p1.start + beat * rows_per_beat, CH_PERC, note(C, 4), CLAP, 40);
    drums(p1, 15, 20, HATS_ONLY, 50);
    bassline(p1, tension, 1, 15, 20, 42, 1);
    arpeggio(p1, tension, 1, 15, 20, 26, 34, 1);
    riser(p1, 18);
    crash(p1, p1.row(20), 56);
    drums(p1, 20, 27, FOUR, 60);
    bassline(p1, main_theme, 1, 20, 28, 52, 0);
    lead(p1, main_theme, 1, 20, 28, 46, true, 1);
    for (int beat = 84; beat <= 108; beat += 4) s.play(p1.start + beat * rows_per_beat, CH_PERC, note(C, 4), CLAP, 44);
    fill(p1, 27, 58);

    // 2: raytracer. A breakbeat variation; the lead answers every logo switch.
    section p2{s, part_start[2], 16};
    crash(p2, p2.row(0), 52);
    drums(p2, 0, 15, BREAK, 58);
    bassline(p2, lift, 1, 0, 16, 50, 0);
    pads(p2, lift, 1, 0, 16, 30, 30);
    for (int bar = 2; bar < 16; bar += 2) lead(p2, lift, 1, bar, bar + 1, 46, true, 1);
    arpeggio(p2, lift, 1, 0, 16, 20, 24, 4);
    fill(p2, 15, 56);

    // 3: morph. Lighter and melodic over half-time drums.
    section p3{s, part_start[3], 15};
    pads(p3, main_theme, 2, 0, 15, 36, 36);
    drums(p3, 0, 14, HALF, 50);
    bassline(p3, main_theme, 2, 0, 15, 44, 1);
    lead(p3, main_theme, 2, 2, 14, 40, true);
    arpeggio(p3, main_theme, 2, 0, 15, 22, 28, 2);
    riser(p3, 13);
    fill(p3, 14, 48);

    // 4: landscape. Broad pads and lead, thinning out as the picture fades.
    section p4{s, part_start[4], 21};
    crash(p4, p4.row(0), 48);
    pads(p4, tension, 2, 0, 21, 44, 24);
    drums(p4, 0, 12, FOUR, 54);
    drums(p4, 12, 17, HATS_ONLY, 44);
    bassline(p4, tension, 2, 0, 17, 48, 1);
    lead(p4, tension, 2, 0, 16, 44, true);
    drone(p4, 8, 21, 36);

    // 5: credits. The calm theme.
    section p5{s, part_start[5], 10};
    pads(p5, main_theme, 2, 0, 10, 34, 34);
    arpeggio(p5, main_theme, 2, 0, 10, 24, 28, 2);
    lead(p5, main_theme, 2, 2, 10, 34, false);
    drums(p5, 4, 10, HATS_ONLY, 36);
    riser(p5, 8);

    // 6: end scroller. The outro, landing on the final chord at the end mark.
    section p6{s, part_start[6], 14};
    crash(p6, p6.row(0), 50);
    pads(p6, main_theme, 1, 0, 14, 40, 30);
    drums(p6, 0, 8, HALF, 52);
    bassline(p6, main_theme, 1, 0, 12, 46, 1);
    lead(p6, main_theme, 1, 0, 12, 40, true);
    arpeggio(p6, main_theme, 1, 8, 14, 28, 18, 2);
    fill(p6, 13, 50);

    // The closing bars after the last mark: a D minor chord ringing out.
    section end{s, part_start[7], 2};
    crash(end, end.row(0), 48);
    std::vector<int> v = voicing(Dm);
    for (int i = 0; i < 3; ++i) s.play(end.row(0), CH_PAD1 + i, note(v[static_cast<size_t>(i)] % 12, 3 + v[static_cast<size_t>(i)] / 12), PAD, 44);
    s.play(end.row(0), CH_SUB, note(D, 2), SUB, 44);
    s.play(end.row(0), CH_KICK, note(C, 4), KICK, 56);
    s.play(end.row(0), CH_BASS, note(D, 1), BASS, 48);
    for (int ch : {CH_PAD1, CH_PAD2, CH_PAD3, CH_SUB, CH_BASS}) s.off(end.row(1, 8), ch);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkmusic OUT.xm\n");
        return 2;
    }
    std::vector<part_script> script = show_script();
    std::vector<int> part_start{0};
    for (const part_script& p : script) part_start.push_back(part_start.back() + p.beats * rows_per_beat);
    int closing_rows = 2 * rows_per_bar;
    song s(part_start.back() + closing_rows);

    for (size_t p = 0; p < script.size(); ++p)
        for (auto [beat, value] : script[p].marks) {
            xm::cell& c = s.at(part_start[p] + beat * rows_per_beat, CH_MARKS);
            c.effect = 0x20;  // W: a sync mark
            c.param = static_cast<uint8_t>(value);
        }
    compose(s, part_start);

    // Each part starts a pattern of its own, so the music can start at any part; patterns are 64 rows,
    // with a shorter one ending a part that is not a whole number of them.
    xm::module m;
    m.name = "Velmora Passage";
    m.tracker = "VESKO mkmusic";
    m.channels = channels;
    m.speed = 6;
    m.bpm = 156;
    m.instruments = instruments();
    for (size_t p = 0; p + 1 < part_start.size(); ++p) {
        for (int row = part_start[p]; row < part_start[p + 1]; row += 64) {
            int n = std::min(64, part_start[p + 1] - row);
            xm::pattern pat(n, channels);
            for (int r = 0; r < n; ++r)
                for (int ch = 0; ch < channels; ++ch) pat.at(r, ch) = s.at(row + r, ch);
            m.orders.push_back(static_cast<uint8_t>(m.patterns.size()));
            m.patterns.push_back(pat);
        }
    }
    xm::pattern closing(closing_rows, channels);
    for (int r = 0; r < closing_rows; ++r)
        for (int ch = 0; ch < channels; ++ch) closing.at(r, ch) = s.at(part_start.back() + r, ch);
    m.orders.push_back(static_cast<uint8_t>(m.patterns.size()));
    m.patterns.push_back(closing);

    std::vector<uint8_t> bytes = xm::write(m);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
