// The music builder: the show's module, D minor at 156 BPM, with the sync marks of the show script in a
// channel of their own, written as an XM file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "harmony.h"
#include "instruments.h"
#include "score.h"
#include "xm.h"

namespace {

// The rows first..last-1 of the song as one pattern.
xm::pattern cut(song& s, int first, int last)
{
    xm::pattern pat(last - first, CHANNELS);
    for (int r = first; r < last; ++r)
        for (int ch = 0; ch < CHANNELS; ++ch) pat.at(r - first, ch) = s.at(r, ch);
    return pat;
}

std::string note_name(int n)
{
    static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    return names[(n - 1) % 12] + std::to_string((n - 1) / 12);
}

const char* channel_name(int ch)
{
    switch (ch) {
    case CH_LEAD: return "lead";
    case CH_ECHO: return "echo";
    case CH_BASS: return "bass";
    case CH_SUB: return "sub";
    default: return "pad";
    }
}

// Prints every held lead note a semitone from the harmony under it; true when there is none.
bool in_step(song& s)
{
    std::vector<harmony::clash> found = harmony::held_clashes(
        s.cells, CHANNELS, {CH_LEAD, CH_ECHO}, {CH_PAD1, CH_PAD2, CH_PAD3, CH_BASS, CH_SUB});
    for (const harmony::clash& c : found)
        std::fprintf(stderr, "row %d (%.1f s): %s %s held against %s %s\n", c.row, c.row * 6 * 2.5 / SHOW_BPM,
                     channel_name(c.lead_channel), note_name(c.lead_note).c_str(), channel_name(c.other_channel),
                     note_name(c.other_note).c_str());
    return found.empty();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkmusic OUT.xm\n");
        return 2;
    }
    std::vector<int> part_start;
    song s = compose_song(&part_start);
    if (!in_step(s)) {
        std::fprintf(stderr, "mkmusic: held lead notes a semitone from the harmony\n");
        return 1;
    }

    // Each part starts a pattern of its own, so the music can start at any part; patterns are 64 rows,
    // with a shorter one ending a part that is not a whole number of them. The closing bars come last.
    xm::module m;
    m.name = "Velmora Passage";
    m.tracker = "VESKO mkmusic";
    m.channels = CHANNELS;
    m.speed = 6;
    m.bpm = SHOW_BPM;
    m.instruments = instruments();
    auto add = [&](xm::pattern pat) {
        m.orders.push_back(static_cast<uint8_t>(m.patterns.size()));
        m.patterns.push_back(std::move(pat));
    };
    for (size_t p = 0; p + 1 < part_start.size(); ++p)
        for (int row = part_start[p]; row < part_start[p + 1]; row += 64)
            add(cut(s, row, std::min(row + 64, part_start[p + 1])));
    add(cut(s, part_start.back(), s.rows));

    std::vector<uint8_t> bytes = xm::write(m);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
