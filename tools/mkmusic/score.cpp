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
constexpr int NOTE_DELAY = 0xD0; // extended effect EDx: strike the note on tick x of its row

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
    Amaj{A, false}, Am{A, true};

// The main eight bars: i-VI-III-VII, then i-VI and a Dorian IV (G major, its B natural) to the dominant.
const std::vector<chord> theme_chords = {Dm, Bbmaj, Fmaj, Cmaj, Dm, Bbmaj, Gmaj, Amaj};
const std::vector<chord> tension = {Dm, Gm, Bbmaj, Amaj};
// The answer's loop: the Dorian C and G major between the tonic and the dominant.
const std::vector<chord> lift = {Dm, Cmaj, Gmaj, Amaj};
// The second theme's loop: iv-VI-VII-i, then iv-VI-VII to the dominant.
const std::vector<chord> rise = {Gm, Bbmaj, Cmaj, Dm, Gm, Bbmaj, Cmaj, Amaj};
// The morph's loop: the theme's first four chords, then the second theme's climb to the dominant.
const std::vector<chord> morph_chords = {Dm, Bbmaj, Fmaj, Cmaj, Gm, Bbmaj, Cmaj, Amaj};
// The credits' loop: the minor v instead of the dominant, so it settles on the relative major.
const std::vector<chord> calm = {Dm, Gm, Fmaj, Am, Fmaj};
// The finale's cadence: VI, iv, the Dorian IV and the dominant before the last tonic.
const std::vector<chord> cadence = {Bbmaj, Gm, Gmaj, Amaj};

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

// The bass over bars from..to; written after the lead, whose notes its approach notes step around, and
// after the drums: the driving bass plays off the beat and falls silent on every row the kick strikes, so the
// kick's first 80 ms are its own.
void bassline(section x, const loop& l, int from, int to, bass_style style, double f)
{
    for (int bar = from; bar < to; ++bar) {
        const chord& c = l.at(bar);
        const chord& next = l.at(bar + 1);
        int root = pitch(c.root, 2);
        bool changes = bar + 1 < to && !(next == c);
        std::vector<int> rows;
        switch (style) {
        case DRIVE: rows = {2, 3, 6, 7, 10, 11, 14, 15}; break;
        case SPARSE: rows = {0, 10, 14}; break;
        case PULSE: rows = {0, 2, 4, 6, 8, 10, 12, 14}; break;
        }
        for (int r : rows) {
            int p = root;
            if (style == DRIVE && (r == 6 || r == 14)) p += 12;
            if (style == SPARSE && r == 10) p = pitch(c.tone(2), 2);
            if (style == SPARSE && r == 14) p += 12;
            if (r == (style == DRIVE ? 15 : 14) && changes && style != SPARSE) p = approach_note(x.s, c, next, x.row(bar));
            double g = r % 4 == 0 ? 0.85 : (r % 2 ? 0.8 : 1.0);  // under the kick on the beat
            if (style == DRIVE && x.s.at(x.row(bar, r), CH_KICK).note) continue;
            x.s.play(x.row(bar, r), CH_BASS, xm_note(p), BASS, level(BASS, f * g));
        }
        if (style == DRIVE)
            for (int r = 0; r < 16; ++r)
                if (x.s.at(x.row(bar, r), CH_KICK).note && !x.s.at(x.row(bar, r), CH_BASS).note) x.s.volume(x.row(bar, r), CH_BASS, 0);
    }
    x.s.off(x.row(to) - 1, CH_BASS);
}

// ---- Drums.

enum drum_style { FOUR, BREAK, TRADE, HALF, HATS, FINALE, PULSE_BEAT };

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
            case TRADE: {
                // Bars of two: the riff's bar left sparse, the next one the break's answer.
                bool answer = bar % 2 == 1;
                kick = r == 0 || r == 10 || (answer && (r == 3 || r == 7 || r == 13));
                snare = r == 4 || r == 12;
                if (answer && (r == 6 || r == 9 || r == 11 || r == 14 || r == 15)) ghost = 0.3;
                break;
            }
            case FINALE:
                kick = r % 4 == 0 || (turn && r == 10);
                snare = r == 4 || r == 12;
                if (r == 7 || (turn && (r == 13 || r == 15))) ghost = 0.28;
                if (r % 4 == 2) hit(x, row, CH_PERC, OPEN_HAT, f * 0.8);  // open hats off the beat, closed by the claps
                break;
            case PULSE_BEAT: kick = r == 0 || r == 8; break;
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
            bool sixteenths = style == BREAK || style == FINALE || (style == TRADE && bar % 2 == 1) ||
                              (style == FOUR && bar % 2 == 1);
            if (r % 2 == 0 || sixteenths) {
                bool open = ((style == FOUR || style == BREAK) && r == 14 && turn) || (style == TRADE && r == 14 && bar % 2);
                double g = r % 4 == 2 ? 1.0 : (r % 2 ? 0.45 : 0.65);
                hit(x, row, CH_HAT, open ? OPEN_HAT : HAT, f * g);
            }
        }
        if (roll && style != HATS && style != PULSE_BEAT && bar + 1 < to) {
            x.s.effect(x.row(bar, 14), CH_SNARE, FX_EXTENDED, RETRIGGER | 3);
            hit(x, x.row(bar, 14), CH_SNARE, SNARE, f * 0.5);
        }
    }
}

// The bar before a change: a snare build with retriggers getting faster, the kick under it, and a crash on
// the downbeat that follows. `kind` picks one of three shapes. A channel's last strike in the bar is never
// retriggered (a note delay at most): a start at the next part seeks each sound still ringing by the row and
// tick where it was struck, and would put a retriggered one in the wrong place.
void fill(section x, int bar, double f, int kind)
{
    for (int r = 0; r < 16; ++r) x.s.at(x.row(bar, r), CH_HAT) = {};
    hit(x, x.row(bar, 0), CH_KICK, KICK, f);
    hit(x, x.row(bar, 4), CH_SNARE, SNARE, f);
    if (kind == 0) {
        for (int r = 8; r < 16; ++r) hit(x, x.row(bar, r), CH_SNARE, SNARE, f * (0.45 + 0.07 * (r - 8)));
        x.s.effect(x.row(bar, 12), CH_SNARE, FX_EXTENDED, RETRIGGER | 3);
        x.s.effect(x.row(bar, 14), CH_SNARE, FX_EXTENDED, RETRIGGER | 2);
        x.s.effect(x.row(bar, 15), CH_SNARE, FX_EXTENDED, NOTE_DELAY | 2);
        hit(x, x.row(bar, 8), CH_KICK, KICK, f);
    } else if (kind == 1) {
        for (int r : {6, 8, 10, 11, 12, 13, 14, 15}) hit(x, x.row(bar, r), r % 2 ? CH_KICK : CH_SNARE, r % 2 ? KICK : SNARE, f * (0.5 + 0.04 * r));
        x.s.effect(x.row(bar, 12), CH_SNARE, FX_EXTENDED, RETRIGGER | 2);
    } else {
        for (int r = 8; r < 16; r += 2) hit(x, x.row(bar, r), CH_SNARE, SNARE, f * (0.5 + 0.06 * r));
        x.s.effect(x.row(bar, 12), CH_SNARE, FX_EXTENDED, RETRIGGER | 3);
        hit(x, x.row(bar, 14), CH_PERC, CLAP, f);
        hit(x, x.row(bar, 15), CH_PERC, CLAP, f);
        x.s.effect(x.row(bar, 15), CH_PERC, FX_EXTENDED, NOTE_DELAY | 2);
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

// The closing bars over the cadence VI-iv-IV-V: the motif on B flat once more, then held tones rising through
// the Dorian B natural to the leading note.
const phrase closing = {
    {0, 3, pitch(F, 4), 0}, {3, 3, pitch(Bb, 4), 0}, {6, 2, pitch(C, 5), 0}, {8, 8, pitch(D, 5), VIB},
    {16, 14, pitch(Bb, 4), VIB}, {32, 14, pitch(B, 4), VIB}, {48, 16, pitch(Cs, 5), VIB},
};

// The second theme's half of the morph, over its climb G minor, B flat, C, A at normal speed (the morph plays
// it twice as slow): the motif's 3-3-2 rhythm rising to a held B flat, down through B flat's arpeggio, up to
// a high C, and the leading note held.
const phrase climb = {
    {0, 3, pitch(D, 5), 0}, {3, 3, pitch(G, 5), 0}, {6, 2, pitch(A, 5), 0}, {8, 6, pitch(Bb, 5), 0}, {14, 2, pitch(A, 5), 0},
    {16, 3, pitch(F, 5), 0}, {19, 3, pitch(D, 5), 0}, {22, 2, pitch(Bb, 4), 0}, {24, 6, pitch(D, 5), 0}, {30, 2, pitch(F, 5), 0},
    {32, 3, pitch(E, 5), 0}, {35, 3, pitch(G, 5), 0}, {38, 2, pitch(C, 6), 0}, {40, 8, pitch(G, 5), VIB},
    {48, 8, pitch(Cs, 5), VIB},
};

// The landscape's answer, back against the theme's second statement (eight bars of the main loop): its falling
// 3-3-2 runs, an octave down, moved half a bar later so that they run while the theme holds, each landing on
// a chord tone held while the theme moves.
const phrase counter = {
    {0, 8, pitch(F, 4), 0}, {8, 3, pitch(D, 5), 0}, {11, 3, pitch(A, 4), 0}, {14, 2, pitch(G, 4), 0},
    {16, 8, pitch(F, 4), 0}, {24, 3, pitch(Bb, 4), 0}, {27, 3, pitch(G, 4), 0}, {30, 2, pitch(F, 4), 0},
    {32, 8, pitch(A, 4), 0}, {40, 3, pitch(C, 5), 0}, {43, 3, pitch(A, 4), 0}, {46, 2, pitch(F, 4), 0},
    {48, 8, pitch(E, 4), 0}, {56, 3, pitch(C, 5), 0}, {59, 3, pitch(G, 4), 0}, {62, 2, pitch(E, 4), 0},
    {64, 8, pitch(D, 4), 0}, {72, 3, pitch(A, 4), 0}, {75, 3, pitch(G, 4), 0}, {78, 2, pitch(F, 4), 0},
    {80, 8, pitch(D, 4), 0}, {88, 3, pitch(D, 5), 0}, {91, 3, pitch(C, 5), 0}, {94, 2, pitch(Bb, 4), 0},
    {96, 8, pitch(G, 4), 0}, {104, 3, pitch(B, 4), 0}, {107, 3, pitch(G, 4), 0}, {110, 2, pitch(D, 4), 0},
    {112, 8, pitch(E, 4), 0}, {120, 3, pitch(A, 4), 0}, {123, 3, pitch(E, 4), 0}, {126, 2, pitch(Cs, 4), 0},
};

// The second theme's riff, one bar over chord c, its root between G4 and F5: root, octave, fifth, then root,
// third and fifth, struck on rows 0, 3, 6, 10, 12 and 14 (3+3+4+2+2+2), every note short; `climbing` takes
// its last two notes an octave up.
phrase riff_on(const chord& c, bool climbing)
{
    int root = pitch(c.root, c.root < G ? 5 : 4), third = root + (c.minor ? 3 : 4), fifth = root + 7;
    int up = climbing ? 12 : 0;
    return {{0, 2, root, 0}, {3, 2, root + 12, 0}, {6, 3, fifth, 0}, {10, 2, root, 0}, {12, 2, third + up, 0}, {14, 2, fifth + up, 0}};
}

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

// Plays p from row `at` as a second voice on the echo's channel, each note on the other side of the field
// from the last.
void play_second(song& s, int at, const phrase& p, double f)
{
    for (size_t i = 0; i < p.size(); ++i) {
        const tone& t = p[i];
        int row = at + t.row;
        s.play(row, CH_ECHO, xm_note(t.p), ECHO, level(ECHO, f));
        s.effect(row, CH_ECHO, FX_PAN, side(static_cast<int>(i)));
        s.off(row + t.len, CH_ECHO);
    }
}

// Plays p from row `at` on the pluck, each note on the other side of the field from the last.
void play_pluck(song& s, int at, const phrase& p, double f)
{
    for (size_t i = 0; i < p.size(); ++i) {
        int row = at + p[i].row;
        s.play(row, CH_ARP, xm_note(p[i].p), PLUCK, level(PLUCK, f));
        s.effect(row, CH_ARP, FX_PAN, side(static_cast<int>(i) + 1));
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

// A start at a part seeks every sound still ringing there, but takes a key off as a cut, and cannot hear a note
// cut on the part's first row fade out (the player smooths every cut over a few milliseconds). So a note
// released in the bars before a part starts, on a channel that strikes no new note there, fades over the
// volume column instead and is silent by the part's first row; and a melodic note that the part's first row
// would cut fades out over the rows before it.
void release_before(song& s, int start)
{
    constexpr int FADE = 3;               // rows
    constexpr int LONGEST_RELEASE = 40;   // rows: the sub drone's fade out, the slowest
    // The note's level on a row: its volume column, else its instrument's.
    auto level_at = [&](int row, int ch) {
        for (int k = row; k >= 0; --k) {
            const xm::cell& n = s.at(k, ch);
            if (n.volume >= 0x10 && n.volume <= 0x50) return n.volume - 0x10;
            if (n.note && n.note != xm::KEY_OFF) return n.instrument ? MIX_VOLUME[n.instrument] : 64;
        }
        return 64;
    };
    // Fades the note sounding on ch out over the rows before `row`, silent from `row` on.
    auto fade_out = [&](int row, int ch) {
        int v = level_at(row - 1, ch);
        for (int k = 1; k < FADE && row - k >= 0 && !s.at(row - k, ch).note; ++k)
            if (!s.at(row - k, ch).volume) s.volume(row - k, ch, v * k / FADE);
    };
    for (int ch = 0; ch < CHANNELS; ++ch) {
        if (ch == CH_MARKS) continue;
        const xm::cell& first = s.at(start, ch);
        bool strikes = first.note && first.note != xm::KEY_OFF && first.effect != FX_PORTA;
        if (strikes) {
            bool melodic = ch == CH_LEAD || ch == CH_DOUBLE || ch == CH_ECHO;
            const xm::cell& before = s.at(start - 1, ch);
            if (melodic && !before.note && before.volume != 0x10 && sounding(s, ch, start - 1) >= 0) fade_out(start, ch);
            continue;
        }
        for (int r = start; r >= std::max(0, start - LONGEST_RELEASE); --r) {
            xm::cell& c = s.at(r, ch);
            if (c.note && c.note != xm::KEY_OFF) break;
            if (c.note != xm::KEY_OFF) continue;
            c.note = 0;
            fade_out(r, ch);
            s.volume(r, ch, 0);
            break;
        }
    }
}

// Where the harmony moves a semitone against an echo still sounding, the echo stops there. Only the lead's
// echoes (its notes three rows later) are trimmed; a second voice written for the channel is checked, not
// trimmed.
void trim_echoes(song& s)
{
    std::vector<harmony::held> under;
    for (int ch : {CH_PAD1, CH_PAD2, CH_PAD3, CH_BASS, CH_SUB})
        for (const harmony::held& h : harmony::notes_of(s.cells, CHANNELS, ch)) under.push_back(h);
    for (const harmony::held& e : harmony::notes_of(s.cells, CHANNELS, CH_ECHO)) {
        if (e.row < 3 || s.at(e.row - 3, CH_LEAD).note != e.note) continue;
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
    pads(p1, pv, main_loop, 0, 16, 0.7, 0.7);
    drums(p1, 0, 15, FOUR, 0.95);
    arpeggio(p1, main_loop, 0, 16, 0.55, 0.55, 4, 5);
    play_lead(s, p1.row(0), theme, 0.9, 0.55);
    play_lead(s, p1.row(8), theme_again, 0.9, 0.55);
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
    pads(p1, pv, second, 20, 28, 0.75, 0.75);
    drums(p1, 20, 27, FOUR, 0.95);
    arpeggio(p1, second, 20, 28, 0.55, 0.55, 2, 5);
    play_lead(s, p1.row(20), stabs(cut(theme, 0, 64)), 0.85, 0.5);
    play_lead(s, p1.row(24), cut(theme, 64, 128), 0.9, 0.55);
    bassline(p1, second, 20, 28, DRIVE, 1.0);
    for (int beat = 84; beat <= 108; beat += 4) clap(p1, p1.start + beat * ROWS_PER_BEAT, 1.0);
    fill(p1, 27, 1.0, 0);

    // 2: raytracer. The second theme over a breakbeat and its own loop (two bars a chord): the riff on each
    // chord's first bar, the break answering on its second, the riff's tail echoed into it; from bar 8 the
    // riff's tail climbs an octave and the answering bars hold the chord's third over the break.
    section p2{s, part_start[2]};
    const loop rising{rise, 2, 0};
    crash(p2, p2.row(0), 1.0);
    drums(p2, 0, 15, TRADE, 1.0);
    pads(p2, pv, rising, 0, 16, 0.7, 0.7);
    arpeggio(p2, rising, 0, 16, 0.4, 0.5, 4, 5);
    for (int bar = 0; bar < 16; bar += 2) {
        const chord& c = rising.at(bar);
        play_lead(s, p2.row(bar), riff_on(c, bar >= 8), 0.9, 0.6);
        if (bar >= 8) {
            int third = pitch(c.tone(1), 5);
            play_lead(s, p2.row(bar + 1), {{0, 6, third, VIB}}, 0.75, 0.5);
        }
    }
    bassline(p2, rising, 0, 16, DRIVE, 0.95);
    fill(p2, 15, 1.0, 2);

    // 3: morph. Lighter: half-time drums, sparse bass, the pluck in eighths; the theme's first half at half
    // speed, then the second theme's climb, as slow, to the dominant.
    section p3{s, part_start[3]};
    const loop slow{morph_chords, 2, 0};
    pads(p3, pv, slow, 0, 15, 0.65, 0.65);
    drums(p3, 0, 14, HALF, 0.75);
    arpeggio(p3, slow, 0, 15, 0.55, 0.55, 2);
    play_lead(s, p3.row(0), augment(cut(theme, 0, 64)), 0.7, 0.6);
    play_lead(s, p3.row(8), augment(climb), 0.7, 0.6);
    bassline(p3, slow, 0, 15, SPARSE, 0.6);
    riser_into(p3, p3.row(15), 0.6);
    fill(p3, 14, 0.7, 1);

    // 4: landscape. Broad pads over the lift loop and the answer; then its falling line, each held note
    // answered on the pluck by the run that led to it, over hats; then a pulse on the tonic (a soft kick and
    // hats, the motif on the pluck) thinning out as the picture fades.
    section p4{s, part_start[4]};
    const loop broad{lift, 2, 0};
    const loop fading{{Dm}, 1, 16};
    crash(p4, p4.row(0), 0.9);
    pads(p4, pv, broad, 0, 16, 0.9, 0.55);
    pads(p4, pv, fading, 16, 21, 0.55, 0.4);
    drums(p4, 0, 8, FOUR, 0.85);
    drums(p4, 8, 12, HATS, 0.5);
    drums(p4, 12, 16, HATS, 0.4);
    for (int bar = 16; bar < 21; ++bar) drums(p4, bar, bar + 1, PULSE_BEAT, 0.55 - 0.06 * (bar - 16));
    play_lead(s, p4.row(0), answer, 1.0, 0.6);
    play_lead(s, p4.row(8), answer_line, 0.75, 0.6);
    bassline(p4, broad, 0, 8, DRIVE, 0.85);
    bassline(p4, broad, 8, 16, SPARSE, 0.6);
    drone(p4, broad, 8, 16, 0.6, false);
    drone(p4, fading, 16, 21, 0.6);
    arpeggio(p4, broad, 4, 8, 0.5, 0.4, 4, 5);
    for (int k = 0; k < 4; ++k) {
        phrase run = cut(answer, 32 * k, 32 * k + 9);
        run.back().len = 8;
        play_pluck(s, p4.row(9 + 2 * k), run, 0.7);
    }
    for (int bar = 16; bar < 21; ++bar) play_pluck(s, p4.row(bar), motif_on(Dm, pitch(D, 5)), 0.65 - 0.08 * (bar - 16));

    // 5: credits. The calm theme in half notes, soft, over its own loop settling on F major, the pluck under it
    // and no drums; the drone until the bass comes in.
    section p5{s, part_start[5]};
    const loop settling{calm, 2, 0};
    pads(p5, pv, settling, 0, 10, 0.45, 0.5);
    arpeggio(p5, settling, 0, 10, 0.35, 0.45, 2);
    play_lead(s, p5.row(0), calm_theme, 0.5, 0.6);
    drone(p5, settling, 0, 4, 0.5);
    bassline(p5, settling, 4, 10, SPARSE, 0.4);
    riser_into(p5, p5.row(10), 0.4);

    // 6: end scroller. The peak of the piece: the theme's second statement over full drums with claps, open
    // hats and sixteenths, the landscape's answer against it as a countermelody; then the cadence: the motif
    // and held tones over hats, resolving on the final chord two bars before the end mark, which rings and
    // fades out by it.
    section p6{s, part_start[6]};
    const loop home{cadence, 1, 8};
    crash(p6, p6.row(0), 1.0);
    crash(p6, p6.row(4), 0.8);
    pads(p6, pv, main_loop, 0, 8, 1.0, 0.9);
    pads(p6, pv, home, 8, 12, 0.8, 0.7);
    drums(p6, 0, 8, FINALE, 1.0);
    for (int bar = 0; bar < 8; ++bar)
        for (int r : {4, 12}) clap(p6, p6.row(bar, r), 1.0);
    drums(p6, 8, 11, HATS, 0.5);
    play_lead(s, p6.row(0), theme_again, 1.0, 0);
    play_second(s, p6.row(0), counter, 1.0);
    play_lead(s, p6.row(8), closing, 0.7, 0.55);
    bassline(p6, main_loop, 0, 8, DRIVE, 1.0);
    bassline(p6, home, 8, 12, SPARSE, 0.8);
    arpeggio(p6, main_loop, 0, 8, 0.7, 0.6, 2, 5);
    arpeggio(p6, home, 8, 12, 0.5, 0.3, 2);
    fill(p6, 11, 0.6, 2);

    // The final chord: struck two bars before the end mark, everything sustained fading to nothing just
    // before it, on a curve that rings and then falls away.
    int final_row = p6.row(12), fade_rows = 2 * ROWS_PER_BAR - 2;
    pads(p6, pv, loop{{Dm}, 1, 12}, 12, 13, 0.7, 0.7);
    crash(p6, final_row, 0.7);
    hit(p6, final_row, CH_KICK, KICK, 0.8);
    s.play(final_row, CH_BASS, xm_note(pitch(D, 2)), BASS, level(BASS, 0.8));
    s.play(final_row, CH_SUB, xm_note(pitch(D, 1)), SUB, level(SUB, 0.6));
    play_lead(s, final_row, {{0, fade_rows + 1, pitch(D, 5), VIB}}, 0.6, 0);
    const std::pair<int, int> sustained[] = {{CH_PAD1, level(PAD, 0.7)}, {CH_PAD2, level(PAD, 0.7)}, {CH_PAD3, level(PAD, 0.7)},
                                             {CH_BASS, level(BASS, 0.8)}, {CH_SUB, level(SUB, 0.6)}, {CH_LEAD, level(LEAD, 0.6)}};
    for (int r = 2; r <= fade_rows; ++r) {
        double g = std::pow(1.0 - static_cast<double>(r - 2) / (fade_rows - 2), 1.5);
        for (auto [ch, v] : sustained) s.volume(final_row + r, ch, static_cast<int>(std::lround(v * g)));
    }
    for (int ch : {CH_PAD1, CH_PAD2, CH_PAD3, CH_SUB, CH_BASS, CH_LEAD, CH_ECHO, CH_ARP}) s.off(final_row + fade_rows + 1, ch);
    double_lead(s);
    trim_echoes(s);
    for (size_t p = 1; p + 1 < part_start.size(); ++p) release_before(s, part_start[p]);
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
