#include "score.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "harmony.h"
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
    bool has(int p) const
    {
        for (int i = 0; i < 3; ++i)
            if ((p - tone(i)) % 12 == 0) return true;
        return false;
    }
    bool operator==(const chord&) const = default;
};
const chord Dm{D, true}, Bbmaj{Bb, false}, Fmaj{F, false}, Cmaj{C, false}, Gm{G, true}, Gmaj{G, false},
    Amaj{A, false};

// The main eight bars: i-VI-III-VII, then i-VI and a Dorian IV (G major, its B natural) to the dominant.
const std::vector<chord> theme_chords = {Dm, Bbmaj, Fmaj, Cmaj, Dm, Bbmaj, Gmaj, Amaj};
const std::vector<chord> tension = {Dm, Gm, Bbmaj, Amaj};
// The answer's loop: the Dorian C and G major between the tonic and the dominant.
const std::vector<chord> lift = {Dm, Cmaj, Gmaj, Amaj};

// A chord loop placed in a section: each chord lasts bars_per_chord bars and the loop begins at bar `first`,
// so a phrase written over the loop's first chord goes to that bar.
struct loop {
    std::vector<chord> chords;
    int bars_per_chord = 1;
    int first = 0;
    const chord& at(int bar) const
    {
        int n = static_cast<int>(chords.size()), k = bar - first;
        int i = k >= 0 ? k / bars_per_chord : -((-k + bars_per_chord - 1) / bars_per_chord);
        return chords[static_cast<size_t>((i % n + n) % n)];
    }
};

struct section {
    song& s;
    int start;  // first row
    int row(int bar, int r = 0) const { return start + bar * ROWS_PER_BAR + r; }
};

bool semitone_apart(int a, int b)
{
    int d = ((a - b) % 12 + 12) % 12;
    return d == 1 || d == 11;
}

// The pitch a channel sounds at a row, read back from the notes written so far; -1 when silent.
int sounding(song& s, int ch, int row)
{
    for (int r = row; r >= 0; --r) {
        const xm::cell& c = s.at(r, ch);
        if (c.note == xm::KEY_OFF) return -1;
        if (c.note) return c.note - 1;
    }
    return -1;
}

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

// Pads over bars from..to, following the loop, their level moving from f0 to f1 of the mix. The lowest
// voice, the one the high pass thins most, sits in the middle, the two above it left and right.
void pads(section x, pad_voices& v, const loop& l, int from, int to, double f0, double f1)
{
    static const int pan[3] = {0x80, 0x08, 0xF8};
    for (int bar = from; bar < to; ++bar) {
        if (bar > from && l.at(bar) == l.at(bar - 1)) continue;
        std::vector<int> p = nearest_voicing(l.at(bar), v);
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

// The note leading the bass from chord c into the next: a semitone from the side it comes from, or, where
// that would rub against the lead on the last two rows of the bar, the fifth below the next root.
int approach_note(song& s, const chord& c, const chord& next, int bar_row)
{
    int to = pitch(next.root, 2);
    for (int p : {to + (next.root >= c.root ? -1 : 1), to - 5}) {
        bool rubs = false;
        for (int r = 14; r < 16; ++r) {
            int lead = sounding(s, CH_LEAD, bar_row + r);
            rubs = rubs || (lead >= 0 && semitone_apart(lead, p));
        }
        if (!rubs) return p;
    }
    return pitch(c.root, 2);
}

// The bass over bars from..to; written after the lead, whose notes its approach notes step around.
void bassline(section x, const loop& l, int from, int to, bass_style style, double f)
{
    for (int bar = from; bar < to; ++bar) {
        const chord& c = l.at(bar);
        const chord& next = l.at(bar + 1);
        int root = pitch(c.root, 2);
        bool changes = bar + 1 < to && !(next == c);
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
            if (r == 14 && changes && style != SPARSE) p = approach_note(x.s, c, next, x.row(bar));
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
                kick = r == 0 || (bar % 2 && r == 10) || (turn && r == 6);  // with the bass on rows 0 and 10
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

// The sub drone, for where the driving bass rests: D1 under every chord holding a D, else the chord's root
// an octave below the bass, gliding from one to the next; it glides on from a drone still sounding and,
// unless `release` is false, stops at the end of bar to-1.
void drone(section x, const loop& l, int from, int to, double f, bool release = true)
{
    int last = sounding(x.s, CH_SUB, x.row(from) - 1);
    for (int bar = from; bar < to; ++bar) {
        const chord& c = l.at(bar);
        int p = c.has(D) ? pitch(D, 1) : pitch(c.root, 1);
        if (last < 0) {
            x.s.play(x.row(bar), CH_SUB, xm_note(p), SUB, level(SUB, f));
        } else if (p != last) {
            x.s.play(x.row(bar), CH_SUB, xm_note(p), 0);
            x.s.effect(x.row(bar), CH_SUB, FX_PORTA, 0x10);
        }
        last = p;
    }
    if (release) x.s.off(x.row(to) - 1, CH_SUB);
}

// Panning for the n-th note of a part that goes from side to side, starting on the left.
int side(int n) { return n % 2 ? 128 + STEREO_SPREAD : 128 - STEREO_SPREAD; }

// ---- Arpeggio: a pluck running up and down the chord, sixteenths or eighths.

void arpeggio(section x, const loop& l, int from, int to, double f0, double f1, int step, int octave = 4)
{
    static const int shape[] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 2, 1, 3, 2, 4, 3, 1};
    for (int bar = from; bar < to; ++bar) {
        const chord& c = l.at(bar);
        double f = f0 + (f1 - f0) * (bar - from) / std::max(1, to - from - 1);
        for (int r = 0, i = 0; r < 16; r += step, ++i) {
            int k = shape[(i + bar) % 16];
            int p = pitch(c.tone(k % 3), octave) + 12 * (k / 3);
            x.s.play(x.row(bar, r), CH_ARP, xm_note(p), PLUCK, level(PLUCK, f * (r % 4 ? 0.75 : 1.0)));
            x.s.effect(x.row(bar, r), CH_ARP, FX_PAN, side(r / 4 + 1));  // a side a beat
        }
    }
}

// ---- Lead: phrases of notes with their own lengths, slides and vibrato, echoed from side to side.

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

// The theme's second statement: the same opening bar, then arpeggios through the chords, a higher peak (D6)
// and an ending on the dominant's A, held.
const phrase theme_again = {
    // Dm: the opening as before
    {0, 3, pitch(A, 4), 0}, {3, 3, pitch(D, 5), 0}, {6, 2, pitch(E, 5), 0}, {8, 6, pitch(F, 5), 0}, {14, 2, pitch(E, 5), 0},
    // Bb: down its arpeggio to a held D
    {16, 3, pitch(F, 5), 0}, {19, 3, pitch(D, 5), 0}, {22, 2, pitch(Bb, 4), 0}, {24, 6, pitch(D, 5), 0}, {30, 2, pitch(F, 5), 0},
    // F: from the top down to C
    {32, 3, pitch(A, 5), 0}, {35, 3, pitch(G, 5), 0}, {38, 2, pitch(F, 5), 0}, {40, 6, pitch(C, 5), 0}, {46, 2, pitch(A, 4), 0},
    // C: up its arpeggio, settling on E
    {48, 3, pitch(C, 5), 0}, {51, 3, pitch(E, 5), 0}, {54, 2, pitch(G, 5), 0}, {56, 8, pitch(E, 5), VIB},
    // Dm: the climb
    {64, 3, pitch(A, 4), 0}, {67, 3, pitch(D, 5), 0}, {70, 2, pitch(E, 5), 0}, {72, 4, pitch(F, 5), 0}, {76, 2, pitch(G, 5), 0}, {78, 2, pitch(A, 5), 0},
    // Bb: the peak, a third higher than the first time
    {80, 6, pitch(D, 6), 0}, {86, 2, pitch(C, 6), 0}, {88, 8, pitch(Bb, 5), VIB},
    // G major: falling through the B natural to D
    {96, 3, pitch(B, 5), 0}, {99, 3, pitch(A, 5), 0}, {102, 2, pitch(G, 5), 0}, {104, 6, pitch(D, 5), 0}, {110, 2, pitch(E, 5), 0},
    // A: up its arpeggio to a held A
    {112, 3, pitch(E, 5), 0}, {115, 3, pitch(Cs, 5), 0}, {118, 2, pitch(E, 5), 0}, {120, 8, pitch(A, 5), VIB},
};

// The answer, over the lift loop at two bars a chord: the theme's 3-3-2 rhythm turned downwards (mostly a
// fourth and two steps down, where the theme climbs a fourth and two steps), each run starting a step lower
// than the last (D, C, B, A) and landing on a falling line of held notes F, E, D, C sharp; the second bar of
// each chord left to the echo.
const phrase answer = {
    {0, 3, pitch(D, 6), 0}, {3, 3, pitch(A, 5), 0}, {6, 2, pitch(G, 5), 0}, {8, 16, pitch(F, 5), VIB},
    {32, 3, pitch(C, 6), 0}, {35, 3, pitch(G, 5), 0}, {38, 2, pitch(F, 5), 0}, {40, 16, pitch(E, 5), VIB},
    {64, 3, pitch(B, 5), 0}, {67, 3, pitch(G, 5), 0}, {70, 2, pitch(E, 5), 0}, {72, 16, pitch(D, 5), VIB},
    {96, 3, pitch(A, 5), 0}, {99, 3, pitch(E, 5), 0}, {102, 2, pitch(D, 5), 0}, {104, 16, pitch(Cs, 5), VIB},
};
// The answer's falling line alone, each note held most of its chord.
const phrase answer_line = {
    {0, 24, pitch(F, 5), VIB}, {32, 24, pitch(E, 5), VIB}, {64, 24, pitch(D, 5), VIB}, {96, 24, pitch(Cs, 5), VIB},
};

// The calm theme for the credits, over the theme's first four chords and the tonic at two bars a chord: its
// contour in half notes, each chord's line settling on a held tone.
const phrase calm_theme = {
    {0, 8, pitch(A, 4), 0}, {8, 8, pitch(D, 5), 0}, {16, 16, pitch(F, 5), VIB},
    {32, 8, pitch(F, 5), 0}, {40, 8, pitch(D, 5), 0}, {48, 16, pitch(Bb, 4), VIB},
    {64, 8, pitch(A, 4), 0}, {72, 8, pitch(C, 5), 0}, {80, 16, pitch(F, 5), VIB},
    {96, 8, pitch(E, 5), 0}, {104, 8, pitch(D, 5), 0}, {112, 16, pitch(C, 5), VIB},
    {128, 8, pitch(A, 4), 0}, {136, 8, pitch(D, 5), 0}, {144, 12, pitch(A, 5), VIB},
};

// The closing bars over i-VI-IV-V: the motif once more, then held tones stepping down to the leading note.
const phrase closing = {
    {0, 3, pitch(A, 4), 0}, {3, 3, pitch(D, 5), 0}, {6, 2, pitch(E, 5), 0}, {8, 8, pitch(F, 5), VIB},
    {16, 14, pitch(D, 5), VIB}, {32, 14, pitch(B, 4), VIB}, {48, 16, pitch(Cs, 5), VIB},
};

// The motif (fifth below, root, second, third in the 3-3-2 rhythm, the third held) on chord c with its root
// at `root`.
phrase motif_on(const chord& c, int root)
{
    int third = root + (c.minor ? 3 : 4);
    return {{0, 3, root - 5, 0}, {3, 3, root, 0}, {6, 2, root + 2, 0}, {8, 12, third, VIB}};
}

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
// Twice as slow. A note of two rows or less (a passing note) would come out held, so it starts a row late and
// keeps to three rows, the note before it holding on for that row.
phrase augment(const phrase& p)
{
    phrase out;
    for (tone t : p) {
        tone a{t.row * 2, t.len * 2, t.p, t.fx};
        if (t.len <= 2) {
            if (!out.empty() && out.back().row + out.back().len == a.row) ++out.back().len;
            ++a.row, --a.len;
        }
        out.push_back(a);
    }
    return out;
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

// Plays p from row `at` at fraction f of the lead's level; with echo, a darker repeat three rows later, each
// note on the other side of the stereo field from the last.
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
            s.effect(row + 3, CH_ECHO, FX_PAN, side(static_cast<int>(i)));
            s.off(end + 3, CH_ECHO);
        }
    }
}

// Under each note of p (placed from `bar`), a second voice on the echo's channel: the next chord tone below
// a chord tone, a third below in D minor (with the chord's B natural or C sharp) under a passing note.
void play_under(section x, const loop& l, int bar, const phrase& p, double f)
{
    for (size_t i = 0; i < p.size(); ++i) {
        const tone& t = p[i];
        const chord& c = l.at(bar + t.row / ROWS_PER_BAR);
        int q = t.p - 3;
        if (c.has(t.p)) {
            for (q = t.p - 1; !c.has(q); --q) {}
        } else {
            std::vector<int> scale = {D, E, F, G, A, c.has(B) ? B : Bb, c.has(Cs) ? Cs : C};
            int below = 0;
            for (int k = t.p - 1; k > t.p - 12 && below < 2; --k)
                if (std::find(scale.begin(), scale.end(), k % 12) != scale.end()) q = k, ++below;
        }
        int row = x.row(bar) + t.row;
        x.s.play(row, CH_ECHO, xm_note(q), ECHO, level(ECHO, f));
        x.s.effect(row, CH_ECHO, FX_PAN, side(static_cast<int>(i)));
        x.s.off(row + t.len, CH_ECHO);
    }
}

// The lead's double plays every note of the lead on its own channel.
void double_lead(song& s)
{
    for (int r = 0; r < s.rows; ++r) {
        xm::cell c = s.at(r, CH_LEAD);
        if (c.instrument == LEAD) c.instrument = LEAD_DOUBLE;
        s.at(r, CH_DOUBLE) = c;
    }
}

// Where the harmony moves a semitone against an echo still sounding, the echo stops there.
void trim_echoes(song& s)
{
    std::vector<harmony::held> under;
    for (int ch : {CH_PAD1, CH_PAD2, CH_PAD3, CH_BASS, CH_SUB})
        for (const harmony::held& h : harmony::notes_of(s.cells, CHANNELS, ch)) under.push_back(h);
    for (const harmony::held& e : harmony::notes_of(s.cells, CHANNELS, CH_ECHO)) {
        int end = e.row + e.rows, stop = end;
        for (const harmony::held& h : under)
            if (h.row < end && h.row + h.rows > e.row && semitone_apart(e.note, h.note)) stop = std::min(stop, std::max(e.row, h.row));
        if (stop < end) s.at(stop, CH_ECHO) = {xm::KEY_OFF, 0, 0, 0, 0};
    }
}

void compose(song& s, const std::vector<int>& part_start)
{
    pad_voices pv;
    const loop on_dominant{{Amaj}, 1, 0};

    // 0: particles. Quiet pads over the drone, the arpeggio creeping in, then the motif on each chord of the
    // tension loop; hats and a snare build over VI-V, a riser into the logo at beat 104, where the drums,
    // the bass and the theme's first half land on the tonic; pulses with the marks 4, the theme's second
    // half in long notes, the riser into the swell at 134, and a fill on the dominant.
    section p0{s, part_start[0]};
    const loop intro{tension, 2, 0};
    pads(p0, pv, intro, 0, 24, 0.3, 0.9);
    pads(p0, pv, loop{{Bbmaj, Amaj}, 1, 24}, 24, 26, 0.9, 0.9);
    drone(p0, intro, 0, 24, 0.8, false);
    drone(p0, loop{{Bbmaj, Amaj}, 1, 24}, 24, 26, 0.8);
    arpeggio(p0, intro, 8, 24, 0.15, 0.7, 2);
    arpeggio(p0, loop{{Bbmaj, Amaj}, 1, 24}, 24, 26, 0.7, 0.75, 2);
    const int motif_roots[4] = {pitch(D, 5), pitch(G, 5), pitch(Bb, 4), pitch(A, 4)};
    for (int k = 0; k < 4; ++k)
        play_lead(s, p0.row(16 + 2 * k), motif_on(tension[static_cast<size_t>(k)], motif_roots[k]), 0.4 + 0.08 * k, 0.5);
    drums(p0, 18, 24, HATS, 0.55);
    for (int r = 0; r < 32; r += (r < 16 ? 4 : 2)) hit(p0, p0.row(24, r), CH_SNARE, SNARE, 0.25 + 0.6 * r / 32.0);
    hit(p0, p0.row(25, 12), CH_SNARE, SNARE, 0.9);
    p0.s.effect(p0.row(25, 12), CH_SNARE, FX_EXTENDED, RETRIGGER | 2);
    riser_into(p0, p0.row(26), 0.8);
    crash(p0, p0.row(26), 1.0);
    const loop drop{theme_chords, 1, 26};
    pads(p0, pv, drop, 26, 34, 0.9, 0.9);
    pads(p0, pv, on_dominant, 34, 35, 0.9, 0.9);
    drums(p0, 26, 34, FOUR, 0.9);
    arpeggio(p0, drop, 26, 34, 0.75, 0.8, 2);
    arpeggio(p0, on_dominant, 34, 35, 0.8, 0.8, 2);
    play_lead(s, p0.row(26), cut(theme, 0, 64), 0.85, 0.5);
    play_lead(s, p0.row(30), long_notes(cut(theme, 64, 128), 4), 0.75, 0.5);
    bassline(p0, drop, 26, 34, DRIVE, 0.9);
    bassline(p0, on_dominant, 34, 35, DRIVE, 0.9);
    for (int beat = 112; beat <= 132; beat += 4) clap(p0, p0.start + beat * ROWS_PER_BEAT, 0.9);
    riser_into(p0, p0.start + 134 * ROWS_PER_BEAT, 1.0);
    crash(p0, p0.start + 134 * ROWS_PER_BEAT, 1.0);
    fill(p0, 34, 1.0, 0);

    // 1: distortion and flight. The theme over full drums and its second statement with the higher peak,
    // claps on the pulses; a breakdown in tension from bar 16 with the drone and a riser; then the theme's
    // first half in stabs and its second half as written.
    section p1{s, part_start[1]};
    const loop main_loop{theme_chords, 1, 0};
    crash(p1, p1.row(0), 1.0);
    pads(p1, pv, main_loop, 0, 16, 0.8, 0.8);
    drums(p1, 0, 15, FOUR, 1.0);
    arpeggio(p1, main_loop, 0, 16, 0.6, 0.6, 4, 5);
    play_lead(s, p1.row(0), theme, 1.0, 0.55);
    play_lead(s, p1.row(8), theme_again, 1.0, 0.55);
    bassline(p1, main_loop, 0, 16, DRIVE, 1.0);
    for (int beat = 16; beat <= 44; beat += 2) clap(p1, p1.start + beat * ROWS_PER_BEAT, beat % 4 ? 0.7 : 1.0);
    fill(p1, 15, 1.0, 1);
    const loop breakdown{tension, 1, 16};
    pads(p1, pv, breakdown, 16, 20, 0.9, 1.0);
    drums(p1, 16, 20, HATS, 0.8);
    bassline(p1, breakdown, 16, 20, SPARSE, 0.9);
    drone(p1, breakdown, 16, 20, 0.7);
    arpeggio(p1, breakdown, 16, 20, 0.5, 0.9, 1);
    riser_into(p1, p1.row(20), 1.0);
    crash(p1, p1.row(20), 1.0);
    const loop second{theme_chords, 1, 20};
    pads(p1, pv, second, 20, 28, 0.85, 0.85);
    drums(p1, 20, 27, FOUR, 1.0);
    arpeggio(p1, second, 20, 28, 0.6, 0.6, 2, 5);
    play_lead(s, p1.row(20), stabs(cut(theme, 0, 64)), 0.9, 0.5);
    play_lead(s, p1.row(24), cut(theme, 64, 128), 1.0, 0.55);
    bassline(p1, second, 20, 28, DRIVE, 1.0);
    for (int beat = 84; beat <= 108; beat += 4) clap(p1, p1.start + beat * ROWS_PER_BEAT, 1.0);
    fill(p1, 27, 1.0, 0);

    // 2: raytracer. A breakbeat over the theme's chords; the lead answers each logo switch (every two bars)
    // with another turn of the theme.
    section p2{s, part_start[2]};
    crash(p2, p2.row(0), 1.0);
    drums(p2, 0, 15, BREAK, 1.0);
    pads(p2, pv, main_loop, 0, 16, 0.7, 0.7);
    arpeggio(p2, main_loop, 0, 16, 0.45, 0.55, 4, 5);
    play_lead(s, p2.row(0), cut(theme, 0, 24), 0.85, 0.5);
    for (int k = 1; k <= 7; ++k) {
        int bar = 2 * k, at = (bar % 8) * ROWS_PER_BAR;
        phrase turn = cut(theme, at, at + 24);
        switch (k) {
        case 1: break;                                                      // as written
        case 2: turn = delay(turn, 2, 24); break;                           // pushed off the beat
        case 3: turn = transpose(long_notes(cut(theme, at, at + 32), 2), 12); break;  // held, an octave up
        case 4: turn = stabs(turn); break;                                  // stabs answered an octave up
        case 5: turn = transpose(turn, -12); break;                         // low
        case 6: turn = delay(stabs(turn), 4, 28); break;                    // late stabs
        case 7: turn = long_notes(cut(theme, at, at + 32), 2); break;       // held, leading home
        }
        play_lead(s, p2.row(bar), turn, 1.0, 0.6);
    }
    bassline(p2, main_loop, 0, 16, DRIVE, 0.95);
    fill(p2, 15, 1.0, 2);

    // 3: morph. Lighter: the theme at half speed over half-time drums (its second half from the second
    // statement), sparse bass, the pluck in eighths.
    section p3{s, part_start[3]};
    const loop slow{theme_chords, 2, 0};
    pads(p3, pv, slow, 0, 15, 0.65, 0.65);
    drums(p3, 0, 14, HALF, 0.75);
    arpeggio(p3, slow, 0, 15, 0.55, 0.55, 2);
    play_lead(s, p3.row(0), augment(cut(theme, 0, 64)), 0.7, 0.6);
    play_lead(s, p3.row(8), augment(cut(theme_again, 64, 112)), 0.7, 0.6);
    bassline(p3, slow, 0, 15, SPARSE, 0.6);
    riser_into(p3, p3.row(15), 0.6);
    fill(p3, 14, 0.7, 1);

    // 4: landscape. Broad pads over the lift loop and the answer, then its falling line alone as the drums
    // fall away; everything thinning out on the tonic as the picture fades.
    section p4{s, part_start[4]};
    const loop broad{lift, 2, 0};
    const loop fading{{Dm}, 1, 16};
    crash(p4, p4.row(0), 0.9);
    pads(p4, pv, broad, 0, 16, 0.9, 0.55);
    pads(p4, pv, fading, 16, 21, 0.55, 0.4);
    drums(p4, 0, 8, FOUR, 0.85);
    drums(p4, 8, 12, HATS, 0.5);
    play_lead(s, p4.row(0), answer, 1.0, 0.6);
    play_lead(s, p4.row(8), answer_line, 0.75, 0.6);
    bassline(p4, broad, 0, 8, DRIVE, 0.85);
    bassline(p4, broad, 8, 16, SPARSE, 0.6);
    drone(p4, broad, 8, 16, 0.6, false);
    drone(p4, fading, 16, 21, 0.6);
    arpeggio(p4, broad, 4, 14, 0.5, 0.2, 4, 5);

    // 5: credits. The calm theme in half notes, soft, the pluck under it and no drums; the drone until the
    // bass comes in.
    section p5{s, part_start[5]};
    pads(p5, pv, slow, 0, 10, 0.45, 0.5);
    arpeggio(p5, slow, 0, 10, 0.35, 0.45, 2);
    play_lead(s, p5.row(0), calm_theme, 0.5, 0.6);
    drone(p5, slow, 0, 4, 0.5);
    bassline(p5, slow, 4, 10, SPARSE, 0.4);
    riser_into(p5, p5.row(10), 0.4);

    // 6: end scroller. The peak of the piece: the theme's second statement over full drums with claps, a
    // second voice under it; then thinning out: the motif and held tones over hats, the dominant resolving on
    // the final chord two bars before the end mark, faded to silence by it.
    section p6{s, part_start[6]};
    const loop home{theme_chords, 1, 4};
    crash(p6, p6.row(0), 1.0);
    crash(p6, p6.row(4), 0.8);
    pads(p6, pv, main_loop, 0, 8, 1.0, 0.9);
    pads(p6, pv, home, 8, 12, 0.8, 0.7);
    drums(p6, 0, 8, FOUR, 1.0);
    for (int bar = 0; bar < 8; ++bar)
        for (int r : {4, 12}) clap(p6, p6.row(bar, r), 1.0);
    drums(p6, 8, 11, HATS, 0.5);
    play_lead(s, p6.row(0), theme_again, 1.0, 0);
    play_under(p6, main_loop, 0, theme_again, 0.7);
    play_lead(s, p6.row(8), closing, 0.7, 0.55);
    bassline(p6, main_loop, 0, 8, DRIVE, 1.0);
    bassline(p6, home, 8, 12, SPARSE, 0.8);
    arpeggio(p6, main_loop, 0, 8, 0.7, 0.6, 2, 5);
    arpeggio(p6, home, 8, 12, 0.5, 0.3, 2);
    fill(p6, 11, 0.6, 2);

    int final_row = p6.row(12);
    pads(p6, pv, loop{{Dm}, 1, 12}, 12, 13, 0.7, 0.7);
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
    double_lead(s);
    trim_echoes(s);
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
