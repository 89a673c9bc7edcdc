#include "score.h"

#include <algorithm>

#include "instruments.h"

namespace {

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
const chord Dm{D, true}, Bbmaj{Bb, false}, Fmaj{F, false}, Cmaj{C, false}, Gm{G, true}, Amaj{A, false};
// The chord of a progression that plays in bar `bar` when each chord lasts bars_per_chord bars.
const chord& chord_at(const std::vector<chord>& prog, int bars_per_chord, int bar)
{
    return prog[static_cast<size_t>((bar / bars_per_chord) % static_cast<int>(prog.size()))];
}

const std::vector<chord> main_theme = {Dm, Bbmaj, Fmaj, Cmaj};
const std::vector<chord> tension = {Dm, Gm, Bbmaj, Amaj};
const std::vector<chord> lift = {Dm, Cmaj, Gm, Amaj};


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
    int row(int bar, int r = 0) const { return start + bar * ROWS_PER_BAR + r; }
};

void pads(section x, const std::vector<chord>& prog, int bars_per_chord, int from, int to, int vol0, int vol1)
{
    for (int bar = from; bar < to; bar += bars_per_chord) {
        const chord& c = chord_at(prog, bars_per_chord, bar);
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
        const chord& c = chord_at(prog, bars_per_chord, bar);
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
        const chord& c = chord_at(prog, bars_per_chord, bar);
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
        const chord& c = chord_at(prog, bars_per_chord, bar);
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
    for (int beat = 112; beat <= 132; beat += 4) crash(p0, p0.start + beat * ROWS_PER_BEAT, 40);  // light pulses
    riser(p0, 32);
    crash(p0, p0.start + 134 * ROWS_PER_BEAT, 56);  // the swell
    fill(p0, 34, 56);

    // 1: distortion and flight. The main theme with full drums; a melt from beat 60, the flight from 80.
    section p1{s, part_start[1], 28};
    crash(p1, p1.row(0), 52);
    pads(p1, main_theme, 1, 0, 28, 40, 40);
    drums(p1, 0, 15, FOUR, 58);
    bassline(p1, main_theme, 1, 0, 15, 50, 0);
    lead(p1, main_theme, 1, 4, 15, 44, true);
    for (int beat = 16; beat <= 44; beat += 2) s.play(p1.start + beat * ROWS_PER_BEAT, CH_PERC, note(C, 4), CLAP, 40);
    drums(p1, 15, 20, HATS_ONLY, 50);
    bassline(p1, tension, 1, 15, 20, 42, 1);
    arpeggio(p1, tension, 1, 15, 20, 26, 34, 1);
    riser(p1, 18);
    crash(p1, p1.row(20), 56);
    drums(p1, 20, 27, FOUR, 60);
    bassline(p1, main_theme, 1, 20, 28, 52, 0);
    lead(p1, main_theme, 1, 20, 28, 46, true, 1);
    for (int beat = 84; beat <= 108; beat += 4) s.play(p1.start + beat * ROWS_PER_BEAT, CH_PERC, note(C, 4), CLAP, 44);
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
