// The music builder: the show's module, D minor at 156 BPM, with the sync marks of the show script in a
// channel of their own, written as an XM file.
#include <algorithm>
#include <cstdio>
#include <vector>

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkmusic OUT.xm\n");
        return 2;
    }
    std::vector<int> part_start;
    song s = compose_song(&part_start);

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
