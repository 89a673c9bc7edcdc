// The check of held lead notes against the harmony: a lead note held for a few rows must not sound a
// semitone (or a semitone and octaves: a minor ninth, a major seventh) from a pad or bass note sounding
// at the same time. Short notes are passing notes and are let through.
#pragma once
#include <algorithm>
#include <vector>

#include "xm.h"

namespace harmony {

// A lead note and a note of the harmony a semitone apart, from the first row they sound together.
struct clash {
    int row;
    int lead_channel, lead_note;  // XM notes (1 = C-0)
    int other_channel, other_note;
    bool operator==(const clash&) const = default;
};

// A run of rows over which one channel holds one note: its first row, its length and the XM note.
struct held {
    int row, rows, note;
};

// The notes one channel sounds, in order. A note sounds from its row until the next note, a key off or a
// volume of zero in the volume column (a later nonzero volume brings it back); the note of a portamento
// cell is the pitch it glides to, from that row on.
inline std::vector<held> notes_of(const std::vector<xm::cell>& cells, int channels, int channel)
{
    std::vector<held> out;
    int rows = static_cast<int>(cells.size()) / channels;
    int note = 0;
    bool silent = false;
    auto close = [&](int row) {
        if (!out.empty() && out.back().rows < 0) out.back().rows = row - out.back().row;
    };
    for (int r = 0; r < rows; ++r) {
        const xm::cell& c = cells[static_cast<size_t>(r) * channels + channel];
        bool was_sounding = note && !silent;
        if (c.note == xm::KEY_OFF) note = 0;
        else if (c.note) note = c.note, silent = false;
        if (c.volume >= 0x10 && c.volume <= 0x50) silent = c.volume == 0x10;
        bool sounding = note && !silent;
        bool starts = sounding && (c.note || !was_sounding);
        if (was_sounding && (!sounding || starts)) close(r);
        if (starts) out.push_back({r, -1, note});
    }
    close(rows);
    return out;
}

// Every lead note of at least min_rows that sounds a semitone from a note of a harmony channel, once for
// each pair of notes.
inline std::vector<clash> held_clashes(const std::vector<xm::cell>& cells, int channels, const std::vector<int>& lead,
                                       const std::vector<int>& harmony, int min_rows = 4)
{
    std::vector<std::vector<held>> under;
    for (int hc : harmony) under.push_back(notes_of(cells, channels, hc));
    std::vector<clash> out;
    for (int lc : lead)
        for (const held& l : notes_of(cells, channels, lc)) {
            if (l.rows < min_rows) continue;
            for (size_t i = 0; i < harmony.size(); ++i)
                for (const held& h : under[i]) {
                    int hc = harmony[i];
                    int first = std::max(l.row, h.row), last = std::min(l.row + l.rows, h.row + h.rows);
                    int apart = ((l.note - h.note) % 12 + 12) % 12;
                    if (first < last && (apart == 1 || apart == 11)) out.push_back({first, lc, l.note, hc, h.note});
                }
        }
    return out;
}

} // namespace harmony
