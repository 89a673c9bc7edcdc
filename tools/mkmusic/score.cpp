#include "score.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "instruments.h"

namespace {

// Pitches count semitones from C-0; the XM note is the pitch + 1 (49 = C-4, middle C).
enum { C = 0, Cs = 1, D = 2, E = 4, F = 5, G = 7, A = 9, Bb = 10, B = 11 };
constexpr int pitch(int semitone, int octave) { return octave * 12 + semitone; }
int xm_note(int p) { return p + 1; }

// The volume column for a fraction of an instrument's mix level; full strength leaves the column empty.
int level(int ins, double f)
{
    if (f >= 0.999) return -1;
    return std::max(0, static_cast<int>(std::lround(MIX_VOLUME[ins] * f)));
}

// Effect numbers of the XM format.
constexpr int FX_PORTA = 0x3, FX_VIBRATO = 0x4, FX_PAN = 0x8, FX_EXTENDED = 0xE;
constexpr int RETRIGGER = 0x90;  // extended effect E9x: retrigger the note every x ticks

struct chord {
    int root;  // semitone
    bool minor;
    int tone(int i) const { return root + (i == 0 ? 0 : i == 1 ? (minor ? 3 : 4) : 7); }  // i: 0 root, 1 third, 2 fifth
};
const chord Dm{D, true}, Bbmaj{Bb, false}, Fmaj{F, false}, Cmaj{C, false}, Gm{G, true}, Gmaj{G, false},
    Amaj{A, false};

// The main eight bars: i-VI-III-VII, then i-VI and a Dorian IV (G major, its B natural) to the dominant.
const std::vector<chord> theme_chords = {Dm, Bbmaj, Fmaj, Cmaj, Dm, Bbmaj, Gmaj, Amaj};
const std::vector<chord> tension = {Dm, Gm, Bbmaj, Amaj};
const std::vector<chord> lift = {Dm, Cmaj, Gmaj, Amaj};

const chord& chord_at(const std::vector<chord>& prog, int bars_per_chord, int bar)
{
    return prog[static_cast<size_t>((bar / bars_per_chord) % static_cast<int>(prog.size()))];
}

struct section {
    song& s;
    int start;  // first row
    int row(int bar, int r = 0) const { return start + bar * ROWS_PER_BAR + r; }
};

// ---- Pads: three voices that glide to the nearest tones of each new chord instead of retriggering.

struct pad_voices {
    int pitch[3] = {0, 0, 0};
    bool sounding = false;
};

std::vector<int> nearest_voicing(const chord& c, const pad_voices& v)
{
    static const int reference[3] = {pitch(A, 3), pitch(D, 4), pitch(F, 4)};
    std::vector<int> best;
    int best_cost = 1 << 30;
    for (int inversion = 0; inversion < 3; ++inversion)
        for (int octave = 2; octave <= 4; ++octave) {
            std::vector<int> p;
            int last = -1;
            for (int i = 0; i < 3; ++i) {
                int t = c.tone((inversion + i) % 3) + 12 * octave;
                while (t <= last) t += 12;
                p.push_back(t);
                last = t;
            }
            if (p[0] < pitch(E, 3) || p[2] > pitch(G, 5)) continue;
            int cost = 0;
            for (int i = 0; i < 3; ++i) cost += std::abs(p[static_cast<size_t>(i)] - (v.sounding ? v.pitch[i] : reference[i]));
            if (cost < best_cost) best_cost = cost, best = p;
        }
    return best;
}

// Pads over bars from..to, their level moving from f0 to f1 of the mix.
void pads(section x, pad_voices& v, const std::vector<chord>& prog, int bars_per_chord, int from, int to, double f0,
          double f1)
{
    static const int pan[3] = {0x18, 0xE8, 0x50};
    for (int bar = from; bar < to; bar += bars_per_chord) {
        std::vector<int> p = nearest_voicing(chord_at(prog, bars_per_chord, bar), v);
        double f = f0 + (f1 - f0) * (bar - from) / std::max(1, to - from - 1);
        for (int i = 0; i < 3; ++i) {
            int row = x.row(bar), ch = CH_PAD1 + i;
            int n = xm_note(p[static_cast<size_t>(i)]);
            if (!v.sounding) {
                x.s.play(row, ch, n, PAD, level(PAD, f));
                x.s.effect(row, ch, FX_PAN, pan[i]);
            } else {
                if (p[static_cast<size_t>(i)] != v.pitch[i]) {
                    x.s.play(row, ch, n, 0);
                    x.s.effect(row, ch, FX_PORTA, 0x08);
                }
                x.s.volume(row, ch, static_cast<int>(std::lround(MIX_VOLUME[PAD] * std::min(1.0, f))));
            }
            v.pitch[i] = p[static_cast<size_t>(i)];
        }
        v.sounding = true;
    }
}

// Moves the pads' level from f0 to f1 over rows first..last, one step every `every` rows.
void pad_fade(song& s, int first, int last, double f0, double f1, int every = 2)
{
    for (int r = first; r <= last; r += every) {
        double f = f0 + (f1 - f0) * (r - first) / std::max(1, last - first);
        for (int ch = CH_PAD1; ch <= CH_PAD3; ++ch) s.volume(r, ch, static_cast<int>(std::lround(MIX_VOLUME[PAD] * f)));
    }
}

// ---- Bass: roots in the octave from C-2 (65-117 Hz) with octave jumps, pushes and approach notes.

enum bass_style { DRIVE, SPARSE, PULSE };

void bassline(section x, const std::vector<chord>& prog, int bars_per_chord, int from, int to, bass_style style, double f)
{
    for (int bar = from; bar < to; ++bar) {
        const chord& c = chord_at(prog, bars_per_chord, bar);
        const chord& next = chord_at(prog, bars_per_chord, bar + 1);
        int root = pitch(c.root, 2);
        bool changes = (bar + 1) % bars_per_chord == 0 && next.root != c.root;
        int approach = pitch(next.root, 2) + (next.root >= c.root ? -1 : 1);
        std::vector<int> rows;
        switch (style) {
        case DRIVE: rows = bar % 4 == 3 ? std::vector<int>{0, 3, 6, 8, 10, 11, 12, 14} : std::vector<int>{0, 3, 6, 8, 10, 12, 14}; break;
        case SPARSE: rows = {0, 10, 14}; break;
        case PULSE: rows = {0, 2, 4, 6, 8, 10, 12, 14}; break;
        }
        for (int r : rows) {
            int p = root;
            if (style == DRIVE && (r == 6 || r == 12)) p += 12;
            if (style == SPARSE && r == 10) p = pitch(c.tone(2), 2);
            if (style == SPARSE && r == 14) p += 12;
            if (r == 14 && changes && style != SPARSE) p = approach;
            double g = r % 4 == 0 ? 0.85 : (r % 2 ? 0.8 : 1.0);  // under the kick on the beat
            x.s.play(x.row(bar, r), CH_BASS, xm_note(p), BASS, level(BASS, f * g));
        }
    }
    x.s.off(x.row(to) - 1, CH_BASS);
}

// ---- Drums.

enum drum_style { FOUR, BREAK, HALF, HATS };

void hit(section x, int row, int ch, int ins, double f) { x.s.play(row, ch, xm_note(pitch(C, 4)), ins, level(ins, f)); }

// Drums over bars from..to; every fourth bar varies the groove and every eighth ends in a short roll.
void drums(section x, int from, int to, drum_style style, double f)
{
    for (int bar = from; bar < to; ++bar) {
        bool turn = bar % 4 == 3, roll = bar % 8 == 7;
        for (int r = 0; r < 16; ++r) {
            int row = x.row(bar, r);
            bool kick = false, snare = false;
            double ghost = 0;
            switch (style) {
            case FOUR:
                kick = r % 4 == 0 || (turn && r == 10) || (bar % 2 && r == 14 && !roll);
                snare = r == 4 || r == 12;
                if (r == 7 || r == 13 || (turn && r == 15)) ghost = 0.28;
                break;
            case BREAK:
                kick = r == 0 || r == 10 || (bar % 2 && r == 3) || (turn && r == 7);
                snare = r == 4 || r == 12;
                if (r == 6 || r == 9 || r == 15) ghost = 0.3;
                break;
            case HALF:
                kick = r == 0 || (bar % 2 && r == 11) || (turn && r == 6);
                snare = r == 8;
                if (turn && (r == 13 || r == 15)) ghost = 0.25;
                break;
            case HATS: break;
            }
            if (kick) hit(x, row, CH_KICK, KICK, f);
            if (snare) hit(x, row, CH_SNARE, SNARE, f);
            else if (ghost > 0) hit(x, row, CH_SNARE, SNARE, f * ghost);
            bool sixteenths = style == BREAK || (style == FOUR && bar % 2 == 1);
            if (r % 2 == 0 || sixteenths) {
                bool open = (style == FOUR || style == BREAK) && r == 14 && turn;
                double g = r % 4 == 2 ? 1.0 : (r % 2 ? 0.45 : 0.65);
                hit(x, row, CH_HAT, open ? OPEN_HAT : HAT, f * g);
            }
        }
        if (roll && style != HATS && bar + 1 < to) {
            x.s.effect(x.row(bar, 14), CH_SNARE, FX_EXTENDED, RETRIGGER | 3);
            hit(x, x.row(bar, 14), CH_SNARE, SNARE, f * 0.5);
        }
    }
}

// The bar before a change: a snare build with retriggers getting faster, the kick under it, and a crash on
// the downbeat that follows. `kind` picks one of three shapes.
void fill(section x, int bar, double f, int kind)
{
    for (int r = 0; r < 16; ++r) x.s.at(x.row(bar, r), CH_HAT) = {};
    hit(x, x.row(bar, 0), CH_KICK, KICK, f);
    hit(x, x.row(bar, 4), CH_SNARE, SNARE, f);
    if (kind == 0) {
        for (int r = 8; r < 16; ++r) hit(x, x.row(bar, r), CH_SNARE, SNARE, f * (0.45 + 0.07 * (r - 8)));
        x.s.effect(x.row(bar, 12), CH_SNARE, FX_EXTENDED, RETRIGGER | 3);
        x.s.effect(x.row(bar, 14), CH_SNARE, FX_EXTENDED, RETRIGGER | 2);
        x.s.effect(x.row(bar, 15), CH_SNARE, FX_EXTENDED, RETRIGGER | 2);
        hit(x, x.row(bar, 8), CH_KICK, KICK, f);
    } else if (kind == 1) {
        for (int r : {6, 8, 10, 11, 12, 13, 14, 15}) hit(x, x.row(bar, r), r % 2 ? CH_KICK : CH_SNARE, r % 2 ? KICK : SNARE, f * (0.5 + 0.04 * r));
        x.s.effect(x.row(bar, 14), CH_SNARE, FX_EXTENDED, RETRIGGER | 2);
    } else {
        for (int r = 8; r < 16; r += 2) hit(x, x.row(bar, r), CH_SNARE, SNARE, f * (0.5 + 0.06 * r));
        x.s.effect(x.row(bar, 12), CH_SNARE, FX_EXTENDED, RETRIGGER | 3);
        hit(x, x.row(bar, 14), CH_PERC, CLAP, f);
        x.s.effect(x.row(bar, 14), CH_PERC, FX_EXTENDED, RETRIGGER | 2);
        hit(x, x.row(bar, 12), CH_KICK, KICK, f);
    }
}

void crash(section x, int row, double f) { hit(x, row, CH_FX, CRASH, f); }
void clap(section x, int row, double f) { hit(x, row, CH_PERC, CLAP, f); }
// The riser ends exactly on `row` (it lasts eight beats).
void riser_into(section x, int row, double f) { hit(x, row - 8 * ROWS_PER_BEAT, CH_RISER, RISER, f); }

void drone(section x, int from, int to, double f)
{
    x.s.play(x.row(from), CH_SUB, xm_note(pitch(D, 1)), SUB, level(SUB, f));
    x.s.off(x.row(to) - 1, CH_SUB);
}

// ---- Arpeggio: a pluck running up and down the chord, sixteenths or eighths.

void arpeggio(section x, const std::vector<chord>& prog, int bars_per_chord, int from, int to, double f0, double f1,
              int step, int octave = 4)
{
    static const int shape[] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 2, 1, 3, 2, 4, 3, 1};
    for (int bar = from; bar < to; ++bar) {
        const chord& c = chord_at(prog, bars_per_chord, bar);
        double f = f0 + (f1 - f0) * (bar - from) / std::max(1, to - from - 1);
        for (int r = 0, i = 0; r < 16; r += step, ++i) {
            int k = shape[(i + bar) % 16];
            int p = pitch(c.tone(k % 3), octave) + 12 * (k / 3);
            x.s.play(x.row(bar, r), CH_ARP, xm_note(p), PLUCK, level(PLUCK, f * (r % 4 ? 0.75 : 1.0)));
        }
    }
}

// ---- Lead: phrases of notes with their own lengths, slides and vibrato, echoed on the other side.

enum { SLIDE = 1, VIB = 2 };
struct tone {
    int row, len, p, fx;
};
using phrase = std::vector<tone>;

// The theme: eight bars over theme_chords, stepwise with held notes and pushes off the beat.
const phrase theme = {
    // Dm: rising to a held F, pushed in before beat three
    {0, 3, pitch(A, 4), 0}, {3, 3, pitch(D, 5), 0}, {6, 2, pitch(E, 5), 0}, {8, 6, pitch(F, 5), 0}, {14, 2, pitch(E, 5), 0},
    // Bb: a long D, falling away
    {16, 10, pitch(D, 5), VIB}, {26, 2, pitch(C, 5), 0}, {28, 4, pitch(Bb, 4), 0},
    // F: up again with a slide into F
    {32, 6, pitch(A, 4), 0}, {38, 2, pitch(C, 5), 0}, {40, 6, pitch(F, 5), SLIDE}, {46, 2, pitch(E, 5), 0},
    // C: stepping down to a held C
    {48, 3, pitch(E, 5), 0}, {51, 3, pitch(D, 5), 0}, {54, 10, pitch(C, 5), VIB},
    // Dm: the opening line, climbing higher
    {64, 3, pitch(A, 4), 0}, {67, 3, pitch(D, 5), 0}, {70, 2, pitch(E, 5), 0}, {72, 4, pitch(F, 5), 0}, {76, 2, pitch(G, 5), 0}, {78, 2, pitch(A, 5), 0},
    // Bb: the peak
    {80, 6, pitch(Bb, 5), 0}, {86, 2, pitch(A, 5), 0}, {88, 8, pitch(F, 5), VIB},
    // G major: down to the Dorian B natural
    {96, 3, pitch(G, 5), 0}, {99, 3, pitch(F, 5), 0}, {102, 2, pitch(D, 5), 0}, {104, 6, pitch(B, 4), VIB}, {110, 2, pitch(D, 5), 0},
    // A: sliding onto E, resting on the leading note
    {112, 6, pitch(E, 5), SLIDE}, {118, 2, pitch(D, 5), 0}, {120, 8, pitch(Cs, 5), VIB},
};

// The notes of p starting in rows first..last-1, moved to start at row 0.
phrase cut(const phrase& p, int first, int last)
{
    phrase out;
    for (tone t : p)
        if (t.row >= first && t.row < last) out.push_back({t.row - first, std::min(t.len, last - t.row), t.p, t.fx});
    return out;
}
phrase transpose(phrase p, int semitones)
{
    for (tone& t : p) t.p += semitones;
    return p;
}
// Twice as slow.
phrase augment(phrase p)
{
    for (tone& t : p) t.row *= 2, t.len *= 2;
    return p;
}
// Only the notes of at least min_len rows, each held until the next.
phrase long_notes(const phrase& p, int min_len)
{
    phrase out;
    for (tone t : p) {
        if (t.len < min_len) continue;
        if (!out.empty()) out.back().len = t.row - out.back().row;
        out.push_back({t.row, t.len, t.p, VIB});
    }
    return out;
}
// Pushed `rows` later, cut at `length`.
phrase delay(phrase p, int rows, int length)
{
    phrase out;
    for (tone t : p)
        if (t.row + rows < length) out.push_back({t.row + rows, std::min(t.len, length - t.row - rows), t.p, t.fx});
    return out;
}
// Each note cut to a short stab and repeated an octave up on its second half.
phrase stabs(const phrase& p)
{
    phrase out;
    for (tone t : p) {
        out.push_back({t.row, std::min(2, t.len), t.p, 0});
        if (t.len >= 4) out.push_back({t.row + t.len / 2, std::min(2, t.len / 2), t.p + 12, 0});
    }
    return out;
}

// Plays p from row `at` at fraction f of the lead's level; with echo, a darker repeat three rows later on the
// other side of the stereo field.
void play_lead(song& s, int at, const phrase& p, double f, double echo)
{
    for (size_t i = 0; i < p.size(); ++i) {
        const tone& t = p[i];
        int row = at + t.row, end = row + t.len;
        bool legato = (t.fx & SLIDE) && i > 0 && p[i - 1].row + p[i - 1].len == t.row;
        if (legato) {
            s.play(row, CH_LEAD, xm_note(t.p), 0);
            s.effect(row, CH_LEAD, FX_PORTA, 0x0C);
        } else {
            s.play(row, CH_LEAD, xm_note(t.p), LEAD, level(LEAD, f));
        }
        if ((t.fx & VIB) || t.len >= 6)
            for (int r = row + 3; r < end; ++r) s.effect(r, CH_LEAD, FX_VIBRATO, 0x53);
        s.off(end, CH_LEAD);
        if (echo > 0) {
            s.play(row + 3, CH_ECHO, xm_note(t.p), ECHO, level(ECHO, f * echo));
            s.off(end + 3, CH_ECHO);
        }
    }
}

// A slow line for the broad parts: per chord, the chord tone nearest the last note, held, then a step turn.
void counter_line(section x, const std::vector<chord>& prog, int bars_per_chord, int from, int to, double f, double echo)
{
    int last = pitch(F, 5);
    phrase p;
    for (int bar = from; bar < to; bar += bars_per_chord) {
        const chord& c = chord_at(prog, bars_per_chord, bar);
        int best = last, dist = 99;
        for (int i = 0; i < 3; ++i)
            for (int o = 4; o <= 5; ++o) {
                int q = pitch(c.tone(i), o);
                int d = std::abs(q - last) + (q == last ? 3 : 0);  // prefer moving
                if (q >= pitch(G, 4) && q <= pitch(A, 5) && d < dist) dist = d, best = q;
            }
        int r = (bar - from) * ROWS_PER_BAR;
        int held = bars_per_chord * ROWS_PER_BAR - 6;
        p.push_back({r, held, best, VIB});
        int step = best + (best > pitch(D, 5) ? -2 : 2);
        p.push_back({r + held, 2, step, 0});
        p.push_back({r + held + 2, 4, best, 0});
        last = best;
    }
    play_lead(x.s, x.row(from), p, f, echo);
}

void compose(song& s, const std::vector<int>& part_start)
{
    pad_voices pv;

    // 0: particles. Quiet pads and the drone, the arpeggio creeping in, hats and a snare build, a riser into
    // the logo at beat 104, then drums and bass; pulses with the marks 4, the riser into the swell at 134.
    section p0{s, part_start[0]};
    pads(p0, pv, tension, 2, 0, 26, 0.25, 0.9);
    drone(p0, 0, 26, 0.8);
    arpeggio(p0, tension, 2, 8, 26, 0.15, 0.75, 2);
    drums(p0, 18, 24, HATS, 0.55);
    for (int r = 0; r < 32; r += (r < 16 ? 4 : 2)) hit(p0, p0.row(24, r), CH_SNARE, SNARE, 0.25 + 0.6 * r / 32.0);
    hit(p0, p0.row(25, 12), CH_SNARE, SNARE, 0.9);
    p0.s.effect(p0.row(25, 12), CH_SNARE, FX_EXTENDED, RETRIGGER | 2);
    riser_into(p0, p0.row(26), 0.8);
    crash(p0, p0.row(26), 1.0);
    pads(p0, pv, theme_chords, 1, 26, 35, 0.9, 0.9);
    drums(p0, 26, 34, FOUR, 0.9);
    bassline(p0, theme_chords, 1, 26, 35, DRIVE, 0.9);
    arpeggio(p0, theme_chords, 1, 26, 35, 0.75, 0.8, 2);
    play_lead(s, p0.row(30), long_notes(cut(theme, 0, 64), 6), 0.6, 0.5);
    for (int beat = 112; beat <= 132; beat += 4) clap(p0, p0.start + beat * ROWS_PER_BEAT, 0.9);
    riser_into(p0, p0.start + 134 * ROWS_PER_BEAT, 1.0);
    crash(p0, p0.start + 134 * ROWS_PER_BEAT, 1.0);
    fill(p0, 34, 1.0, 0);

    // 1: distortion and flight. The theme over full drums, claps on the pulses, a breakdown in tension
    // from bar 16 with a riser, then the theme an octave up with its echo.
    section p1{s, part_start[1]};
    crash(p1, p1.row(0), 1.0);
    drone(p1, 0, 16, 0.7);
    pads(p1, pv, theme_chords, 1, 0, 16, 0.9, 0.9);
    drums(p1, 0, 15, FOUR, 1.0);
    bassline(p1, theme_chords, 1, 0, 16, DRIVE, 1.0);
    arpeggio(p1, theme_chords, 1, 0, 16, 0.6, 0.6, 4, 5);
    play_lead(s, p1.row(0), long_notes(cut(theme, 64, 128), 4), 0.7, 0.5);
    play_lead(s, p1.row(4), theme, 1.0, 0.55);
    play_lead(s, p1.row(12), cut(theme, 0, 64), 1.0, 0.55);
    for (int beat = 16; beat <= 44; beat += 2) clap(p1, p1.start + beat * ROWS_PER_BEAT, beat % 4 ? 0.7 : 1.0);
    fill(p1, 15, 1.0, 1);
    pads(p1, pv, tension, 1, 16, 20, 0.9, 1.0);
    drums(p1, 16, 20, HATS, 0.8);
    bassline(p1, tension, 1, 16, 20, SPARSE, 0.9);
    arpeggio(p1, tension, 1, 16, 20, 0.5, 0.9, 1);
    riser_into(p1, p1.row(20), 1.0);
    crash(p1, p1.row(20), 1.0);
    drone(p1, 20, 28, 0.7);
    pads(p1, pv, theme_chords, 1, 20, 28, 0.95, 0.95);
    drums(p1, 20, 27, FOUR, 1.0);
    bassline(p1, theme_chords, 1, 20, 28, DRIVE, 1.0);
    arpeggio(p1, theme_chords, 1, 20, 28, 0.6, 0.6, 2, 5);
    play_lead(s, p1.row(20), transpose(stabs(cut(theme, 0, 64)), 0), 0.9, 0.5);
    play_lead(s, p1.row(24), transpose(cut(theme, 64, 128), 0), 1.0, 0.55);
    for (int beat = 84; beat <= 108; beat += 4) clap(p1, p1.start + beat * ROWS_PER_BEAT, 1.0);
    fill(p1, 27, 1.0, 0);

    // 2: raytracer. A breakbeat over the theme's chords; the lead answers each logo switch (every two bars)
    // with another turn of the theme.
    section p2{s, part_start[2]};
    crash(p2, p2.row(0), 1.0);
    drone(p2, 0, 16, 0.6);
    drums(p2, 0, 15, BREAK, 1.0);
    bassline(p2, theme_chords, 1, 0, 16, DRIVE, 0.95);
    pads(p2, pv, theme_chords, 1, 0, 16, 0.7, 0.7);
    arpeggio(p2, theme_chords, 1, 0, 16, 0.45, 0.55, 4, 5);
    play_lead(s, p2.row(0), cut(theme, 0, 24), 0.85, 0.5);
    for (int k = 1; k <= 7; ++k) {
        int bar = 2 * k, at = (bar % 8) * ROWS_PER_BAR;
        phrase answer = cut(theme, at, at + 24);
        switch (k) {
        case 1: break;                                                      // as written
        case 2: answer = delay(answer, 2, 24); break;                       // pushed off the beat
        case 3: answer = transpose(long_notes(cut(theme, at, at + 32), 2), 12); break;  // held, an octave up
        case 4: answer = stabs(answer); break;                              // stabs answered an octave up
        case 5: answer = transpose(answer, -12); break;                     // low
        case 6: answer = delay(stabs(answer), 4, 28); break;                // late stabs
        case 7: answer = long_notes(cut(theme, at, at + 32), 2); break;     // held, leading home
        }
        play_lead(s, p2.row(bar), answer, 1.0, 0.6);
    }
    fill(p2, 15, 1.0, 2);

    // 3: morph. Lighter: the theme at half speed over half-time drums, sparse bass, the pluck in eighths.
    section p3{s, part_start[3]};
    pads(p3, pv, theme_chords, 2, 0, 15, 0.75, 0.75);
    drums(p3, 0, 14, HALF, 0.6);
    bassline(p3, theme_chords, 2, 0, 15, SPARSE, 0.6);
    arpeggio(p3, theme_chords, 2, 0, 15, 0.55, 0.55, 2);
    play_lead(s, p3.row(0), cut(augment(theme), 0, 14 * ROWS_PER_BAR), 0.7, 0.6);
    riser_into(p3, p3.row(15), 0.6);
    fill(p3, 14, 0.7, 1);

    // 4: landscape. Broad pads and a slow line, the drums falling away and everything thinning out as the
    // picture fades.
    section p4{s, part_start[4]};
    crash(p4, p4.row(0), 0.9);
    drone(p4, 0, 21, 0.6);
    pads(p4, pv, tension, 2, 0, 21, 1.0, 0.4);
    drums(p4, 0, 8, FOUR, 0.85);
    drums(p4, 8, 12, HATS, 0.5);
    bassline(p4, tension, 2, 0, 8, DRIVE, 0.85);
    bassline(p4, tension, 2, 8, 16, SPARSE, 0.6);
    counter_line(p4, tension, 2, 0, 16, 0.9, 0.6);
    arpeggio(p4, tension, 2, 4, 14, 0.5, 0.2, 4, 5);

    // 5: credits. The calm theme, slow and soft, the pluck under it and no drums.
    section p5{s, part_start[5]};
    pads(p5, pv, theme_chords, 2, 0, 10, 0.45, 0.5);
    arpeggio(p5, theme_chords, 2, 0, 10, 0.35, 0.45, 2);
    play_lead(s, p5.row(0), cut(augment(theme), 0, 10 * ROWS_PER_BAR), 0.5, 0.6);
    bassline(p5, theme_chords, 2, 4, 10, SPARSE, 0.4);
    riser_into(p5, p5.row(10), 0.4);

    // 6: end scroller. The theme once more over half-time drums, the turnaround, and the final chord two
    // bars before the end mark, faded to silence by it.
    section p6{s, part_start[6]};
    crash(p6, p6.row(0), 0.9);
    pads(p6, pv, theme_chords, 1, 0, 12, 0.85, 0.75);
    drums(p6, 0, 8, HALF, 0.85);
    drums(p6, 8, 11, HATS, 0.5);
    bassline(p6, theme_chords, 1, 0, 12, SPARSE, 0.8);
    play_lead(s, p6.row(0), theme, 0.85, 0.55);
    play_lead(s, p6.row(8), cut(theme, 64, 128), 0.7, 0.55);
    arpeggio(p6, theme_chords, 1, 8, 12, 0.5, 0.3, 2);
    fill(p6, 11, 0.6, 2);

    int final_row = p6.row(12);
    pads(p6, pv, {Dm}, 1, 12, 13, 0.7, 0.7);
    crash(p6, final_row, 0.7);
    hit(p6, final_row, CH_KICK, KICK, 0.8);
    s.play(final_row, CH_BASS, xm_note(pitch(D, 2)), BASS, level(BASS, 0.8));
    s.play(final_row, CH_SUB, xm_note(pitch(D, 1)), SUB, level(SUB, 0.6));
    play_lead(s, final_row, {{0, 14, pitch(D, 5), VIB}}, 0.6, 0.5);
    // Fade everything sustained to nothing over the next bar, silent a bar before the end mark... then off.
    pad_fade(s, final_row + 2, final_row + 20, 0.7, 0.0);
    for (int r = final_row + 2, i = 0; r <= final_row + 20; r += 2, ++i) {
        int v = std::max(0, 9 - i);
        s.volume(r, CH_BASS, level(BASS, 0.8) * v / 9);
        s.volume(r, CH_SUB, level(SUB, 0.6) * v / 9);
    }
    for (int ch : {CH_PAD1, CH_PAD2, CH_PAD3, CH_SUB, CH_BASS, CH_LEAD, CH_ECHO, CH_ARP}) s.off(final_row + 22, ch);
}

} // namespace

song compose_song(std::vector<int>* part_start)
{
    std::vector<int>& start = *part_start;
    start.assign(1, 0);
    for (const script_part& p : SHOW_SCRIPT) start.push_back(start.back() + p.beats * ROWS_PER_BEAT);
    song s(start.back() + CLOSING_ROWS);
    for (int p = 0; p < PART_COUNT; ++p) {
        const script_part& part = SHOW_SCRIPT[p];
        auto mark = [&](int beat, int value) {
            xm::cell& c = s.at(start[static_cast<size_t>(p)] + beat * ROWS_PER_BEAT, CH_MARKS);
            c.effect = 0x20;  // W: a sync mark
            c.param = static_cast<uint8_t>(value);
        };
        for (int r = 0; r < part.run_count; ++r)
            for (int beat = part.runs[r].first; beat <= part.runs[r].last; beat += part.runs[r].every)
                mark(beat, part.runs[r].value);
        mark(part.beats, MARK_NEXT_PART);
    }
    compose(s, start);
    return s;
}
