// The show's score: every note of the module on one long run of rows, with the sync marks of the show
// script in a channel of their own.
#pragma once
#include <algorithm>
#include <vector>

#include "common/constants.h"
#include "common/marks.h"
#include "xm.h"

constexpr int CHANNELS = 16;
enum { CH_KICK, CH_SNARE, CH_HAT, CH_BASS, CH_PAD1, CH_PAD2, CH_PAD3, CH_LEAD, CH_ARP, CH_ECHO, CH_SUB, CH_FX,
       CH_MARKS, CH_PERC, CH_RISER, CH_DOUBLE };
constexpr int ROWS_PER_BAR = 4 * ROWS_PER_BEAT;
// After the last mark: two silent bars (the show stops the sound at the end mark).
constexpr int CLOSING_ROWS = 2 * ROWS_PER_BAR;

// The whole song, row-major, CHANNELS cells a row.
struct song {
    std::vector<xm::cell> cells;  // whole song, row-major
    int rows;
    explicit song(int r) : cells(static_cast<size_t>(r) * CHANNELS), rows(r) {}
    xm::cell& at(int row, int ch) { return cells[static_cast<size_t>(row) * CHANNELS + ch]; }
    // A note; ins 0 keeps the playing instrument; vol < 0 leaves the volume column empty (the sample's default).
    void play(int row, int ch, int n, int ins, int vol = -1)
    {
        if (row < 0 || row >= rows) return;
        xm::cell& c = at(row, ch);
        c.note = static_cast<uint8_t>(n);
        c.instrument = static_cast<uint8_t>(ins);
        c.volume = vol < 0 ? 0 : static_cast<uint8_t>(0x10 + std::min(64, vol));
    }
    // Sets the volume column alone (0..64).
    void volume(int row, int ch, int vol)
    {
        if (row < 0 || row >= rows) return;
        at(row, ch).volume = static_cast<uint8_t>(0x10 + std::max(0, std::min(64, vol)));
    }
    // Sets the effect column.
    void effect(int row, int ch, int fx, int param)
    {
        if (row < 0 || row >= rows) return;
        at(row, ch).effect = static_cast<uint8_t>(fx);
        at(row, ch).param = static_cast<uint8_t>(param);
    }
    void off(int row, int ch)
    {
        if (row < 0 || row >= rows || at(row, ch).note) return;
        at(row, ch).note = xm::KEY_OFF;
    }
};

// Composes the show: part_start gets the first row of each part and, last, the first closing row.
song compose_song(std::vector<int>* part_start);
