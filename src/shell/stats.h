// Frame statistics of a run: how long each frame took to render, to wait for the display and to show,
// per part and for the whole show, how many frames missed the display's refresh, and the CPU share.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

// Forgets everything recorded; the display refreshes refresh_hz times a second (the virtual clock's fps
// offline). The real clock starts now.
void stats_start(double refresh_hz);
// Run number `run` (1 = the first) of the show begins, before its loading: the peak memory of the run
// before is kept (a first run forgets the runs of an earlier show) and measuring starts again; the next
// frame's interval since the last frame of the run before (which holds the loading) is not counted.
void stats_run_begins(int run);
// One frame of part `part` (0..6): milliseconds spent rendering, waiting for the display and showing it,
// called once per frame right after it was shown; woke_late_ms: how much of the wait ran on past the
// refresh it waited for, because the system let the program run again only then. The time since the
// previous call is the frame's interval on screen: it also holds whatever the main loop did between two
// frames.
void stats_frame(int part, double render_ms, double wait_ms, double present_ms, double woke_late_ms = 0);

// The show clock (clock_ms) of a frame of part `part`, read by the parts: where each part began on it
// (part PART_COUNT: where the last one ended).
void stats_show_clock(int part, int32_t clock_ms);
// The viewer left the part on screen part-way (a jump) at show clock clock_ms: it has no length.
void stats_part_cut(int32_t clock_ms);
// How long part `part` lasted in show time, in milliseconds: from its first frame to the first frame of
// the part after it, or to the end of the show (in the first run); -1 when it did not end.
double stats_part_length_ms(int part);

// The gap between show time and the music's heard position at a frame of part `part`, in milliseconds: each
// part keeps the largest (first run).
void stats_music_gap(int part, double gap_ms);
double stats_part_music_gap_ms(int part);

enum { STATS_RENDER, STATS_WAIT, STATS_PRESENT, STATS_TOTAL, STATS_KINDS };
struct stats_summary {
    int frames;
    double mean_ms[STATS_KINDS], p95_ms[STATS_KINDS], worst_ms[STATS_KINDS];
    int missed;  // frames whose time or interval was over one and a half refresh periods: they missed a refresh
    // The missed frames by where most of their time went: a wait that woke late, showing the frame (the
    // present and the display server behind it), or the program's own work (rendering, and the main loop
    // between frames). They add up to `missed`.
    int missed_woke_late, missed_show, missed_own;
    // The part's change: the worst frame time or interval over its first half second (its first frame's
    // interval holds the step from the part before).
    double change_worst_ms;
};
// The summary of one part, or of the whole show for part -1.
stats_summary stats_part(int part);
// The frames recorded since stats_start, and the time of frame i (0 = the first) of the given kind.
int stats_frame_count();
double stats_frame_ms(int i, int kind);
// The process's CPU time divided by the real time since stats_start (1.0 = one core busy all the time);
// -1 where the system does not say.
double stats_cpu_share();
// The share of the machine's processor time that its host kept from it since stats_start (a virtual
// machine's steal: while it lasts nothing of the program runs on that processor); -1 where unknown.
double stats_stolen_share();
// The most memory the process held during each run of the show so far, in KiB (empty where the system
// does not say).
std::vector<long> stats_run_peaks_kb();
// Writes a table of every part that showed frames and the whole show, then the CPU share, the sound's
// rate and underruns, and the memory of each run.
void stats_print(FILE* out);
