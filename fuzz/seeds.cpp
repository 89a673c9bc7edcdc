// Small seeds beside the builders' full-size ones: modules for the music target, quick to load and play,
// so that the fuzzer spends its time on patterns, orders and marks rather than on sample data; an archive
// of a few tiny members for the archive target, so that it mutates headers rather than picture data.
// Usage: fuzz_seeds DIR (writes DIR/fuzz_xm/ and DIR/fuzz_archive/, which must exist)
#include <cstdio>
#include <string>

#include "common/constants.h"
#include "writers.h"
#include "xm.h"

namespace {

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

xm::cell mark(int value)
{
    xm::cell c;
    c.effect = 0x20;
    c.param = static_cast<uint8_t>(value);
    return c;
}

// One short looped instrument, so that notes really render.
xm::instrument beep()
{
    xm::instrument ins;
    ins.name = "beep";
    xm::sample s;
    for (int i = 0; i < 64; ++i) s.data.push_back(static_cast<int16_t>(i < 32 ? 8000 : -8000));
    s.loop_start = 0;
    s.loop_length = 64;
    ins.samples.push_back(s);
    ins.volume_envelope.points = {{0, 64}, {8, 32}, {32, 0}};
    return ins;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];

    // Marks alone in their own channel over two patterns played in a repeating order, one on the very
    // last row of the song.
    xm::module a;
    a.name = "marks";
    a.tracker = "VESKO seeds";
    a.channels = 2;
    a.speed = 6;
    a.bpm = 156;
    a.patterns.emplace_back(16, 2);
    a.patterns.emplace_back(8, 2);
    a.patterns[0].at(0, 1) = mark(2);
    a.patterns[0].at(4, 1) = mark(4);
    a.patterns[0].at(12, 1) = mark(5);
    a.patterns[1].at(7, 1) = mark(1);
    a.orders = {0, 1, 0, 1};

    // Notes, tempo changes and jumps beside the marks: a pattern break, a speed and tempo change, several
    // marks on one row.
    xm::module b;
    b.name = "jumps";
    b.tracker = "VESKO seeds";
    b.channels = 4;
    b.speed = 3;
    b.bpm = 200;
    b.instruments.push_back(beep());
    b.patterns.emplace_back(32, 4);
    b.patterns.emplace_back(4, 4);
    for (int r = 0; r < 32; r += 2) {
        b.patterns[0].at(r, 0).note = static_cast<uint8_t>(49 + r % 12);
        b.patterns[0].at(r, 0).instrument = 1;
    }
    b.patterns[0].at(0, 3) = mark(3);
    b.patterns[0].at(0, 2) = mark(7);
    b.patterns[0].at(8, 1).effect = 0x0F;  // speed 2
    b.patterns[0].at(8, 1).param = 2;
    b.patterns[0].at(9, 1).effect = 0x0F;  // tempo 90
    b.patterns[0].at(9, 1).param = 90;
    b.patterns[0].at(20, 1).effect = 0x0D;  // break to row 1 of the next order
    b.patterns[0].at(20, 1).param = 0x01;
    b.patterns[0].at(20, 3) = mark(255);
    b.patterns[1].at(3, 3) = mark(1);
    b.orders = {0, 1, 1, 0};

    // Members behind the password and in the clear, one of them empty.
    std::vector<zip_member> members = {
        {"FILE_ID.DIZ", text("hi\r\n"), false},
        {"d_mark.sp", text("1\n1\n1\n0 0 0 0 0 0 7\n666\n"), true},
        {"EMPTY.BIN", bytes{}, true},
    };
    bytes archive = zip_archive(members, ARCHIVE_PASSWORD, "seed", false);

    bool ok = write_file(dir + "/fuzz_xm/marks.xm", xm::write(a)) &&
              write_file(dir + "/fuzz_xm/jumps.xm", xm::write(b)) &&
              write_file(dir + "/fuzz_archive/small.wef", archive);
    if (!ok) std::perror(argv[1]);
    return ok ? 0 : 1;
}
