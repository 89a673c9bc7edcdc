#include <gtest/gtest.h>

#include <SDL.h>
#include <libopenmpt/libopenmpt.hpp>

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "display/drivers.h"
#include "fixtures.h"
#include "io/io.h"
#include "offline_show.h"
#include "platform/platform.h"
#include "shell/music.h"
#include "shell/record.h"
#include "shell/shell.h"
#include "shell/show.h"
#include "common/sync.h"
#include "harmony.h"
#include "xm.h"

namespace {

bytes file_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The show script as (beat from the start of the show, mark), each part's closing mark 1 included.
std::vector<std::pair<int, int>> show_marks()
{
    std::vector<std::pair<int, int>> marks;
    int start = 0;
    for (const script_part& p : SHOW_SCRIPT) {
        for (int r = 0; r < p.run_count; ++r)
            for (int beat = p.runs[r].first; beat <= p.runs[r].last; beat += p.runs[r].every)
                marks.push_back({start + beat, p.runs[r].value});
        marks.push_back({start + p.beats, MARK_NEXT_PART});
        start += p.beats;
    }
    return marks;
}

// Runs the show offline with the real music, recording the part shown in every frame.
std::vector<int> frame_parts;
template <int Part>
void record_part(pixmap*)
{
    frame_parts.push_back(Part);
}

int run_show_recording_parts(int part = 0)
{
    static const part_renderer recorders[PART_COUNT] = {record_part<0>, record_part<1>, record_part<2>, record_part<3>,
                                                        record_part<4>, record_part<5>, record_part<6>};
    show_part parts[PART_COUNT];
    for (int p = 0; p < PART_COUNT; ++p) parts[p] = {SHOW_SCRIPT[p].name, nullptr, nullptr, show_parts[p].loading_step, recorders[p], 0, 0};
    frame_parts.clear();
    prepare_offline_show();
    record_shots(::testing::TempDir().c_str(), nullptr, 0, 60);
    return demo_main(offline_options(part), parts);
}

} // namespace

TEST(Music, ModuleMarksFollowTheShowScript)
{
    bytes data = file_bytes("music.xm");
    ASSERT_FALSE(data.empty());
    openmpt::module m(data);
    EXPECT_EQ(m.get_current_speed(), 6);
    EXPECT_EQ(m.get_current_tempo(), 156);
    ASSERT_EQ(plat_music_load("music.xm"), 1);
    std::vector<int> order_start{0};
    for (int o = 0; o < m.get_num_orders(); ++o)
        order_start.push_back(order_start.back() + m.get_pattern_num_rows(m.get_order_pattern(o)));
    std::vector<std::pair<int, int>> found;
    for (int i = 0; i < plat_music_mark_count(); ++i) {
        plat_mark k = plat_music_mark(i);
        int row = order_start[static_cast<size_t>(k.order)] + k.row;
        EXPECT_EQ(row % 4, 0) << "a mark between beats";
        found.push_back({row / 4, k.value});
    }
    EXPECT_EQ(found, show_marks());
    EXPECT_NEAR(m.get_duration_seconds(), show_marks().back().first * 60.0 / 156, 15.0);
}

TEST(Music, OfflineShowWalksThroughEveryPart)
{
    EXPECT_EQ(run_show_recording_parts(), 0);
    std::vector<int> frames_per_part(PART_COUNT, 0);
    for (size_t i = 0; i < frame_parts.size(); ++i) {
        ASSERT_LT(frame_parts[i], PART_COUNT);
        if (i) {
            ASSERT_LE(frame_parts[i - 1], frame_parts[i]);
        }
        ++frames_per_part[static_cast<size_t>(frame_parts[i])];
    }
    // Each part lasts its beats at 156 per minute (one frame of 60 either way).
    for (int p = 0; p < PART_COUNT; ++p)
        EXPECT_NEAR(frames_per_part[static_cast<size_t>(p)], SHOW_SCRIPT[p].beats * 3600.0 / 156, 1.5) << "part " << p;
}

TEST(Music, StartsAtAChosenPart)
{
    EXPECT_EQ(run_show_recording_parts(5), 0);
    ASSERT_FALSE(frame_parts.empty());
    EXPECT_EQ(frame_parts.front(), 5);
    EXPECT_EQ(frame_parts.back(), 6);
    EXPECT_NEAR(static_cast<double>(frame_parts.size()), (SHOW_SCRIPT[5].beats + SHOW_SCRIPT[6].beats) * 3600.0 / 156, 3);
}

namespace {

// A folder holding the real archive and the given music.xm (none when empty); the show is run from there.
void in_folder_with_music(const bytes& music)
{
    bytes archive = file_bytes("data.wef");
    std::string dir = fixture_dir();
    fixture_file(dir, "data.wef", archive);
    if (!music.empty()) fixture_file(dir, "music.xm", music);
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

// A short silent module of one pattern at the show's tempo, with one mark at a row when mark_value is set.
bytes small_module(int rows, int mark_value = 0, int mark_row = 0)
{
    xm::module m;
    m.name = "test";
    m.tracker = "test";
    m.channels = 2;
    m.bpm = 156;
    m.patterns.emplace_back(rows, 2);
    if (mark_value) {
        m.patterns[0].at(mark_row, 1).effect = 0x20;
        m.patterns[0].at(mark_row, 1).param = static_cast<uint8_t>(mark_value);
    }
    m.orders = {0};
    return xm::write(m);
}

bytes module_without_marks() { return small_module(16); }

// The part a failure case starts the show with (its arrange step may set it).
int failure_first_part = 0;
struct music_failure {
    const char* name;
    void (*arrange)();
    const char* text;
};
const music_failure music_failures[] = {
    {"missing module", [] { in_folder_with_music({}); }, "Error initializing MIDAS: cannot open music.xm"},
    {"not a module", [] { in_folder_with_music(as_bytes("this is not music, only words")); },
     "Error initializing MIDAS: "},
    {"part beyond the marks",
     [] {
         in_folder_with_music(module_without_marks());
         failure_first_part = 3;
     },
     "The music has no start for part 3."},
};

void PrintTo(const music_failure& f, std::ostream* os) { *os << f.name; }

class MusicFailure : public ::testing::TestWithParam<music_failure> {};

TEST_P(MusicFailure, ShowsItsText)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const music_failure& f = GetParam();
    EXPECT_EXIT(
        {
            f.arrange();
            prepare_offline_show();
            std::exit(demo_main(offline_options(failure_first_part)));
        },
        ::testing::ExitedWithCode(0), f.text);
}

INSTANTIATE_TEST_SUITE_P(Music, MusicFailure, ::testing::ValuesIn(music_failures), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n) if (c == ' ') c = '_';
    return n;
});

} // namespace

// A module without marks still plays: the show stays in its first part until Escape (here: the shot).
TEST(Music, WithoutMarksTheShowStaysInItsFirstPart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            in_folder_with_music(module_without_marks());
            static int frames = 0;
            show_part parts[PART_COUNT] = {};
            parts[0].render = [](pixmap*) { ++frames; };
            parts[1].render = [](pixmap*) { std::exit(3); };
            for (int p = 0; p < PART_COUNT; ++p) parts[p].loading_step = show_parts[p].loading_step;
            prepare_offline_show();
            double at = 20.0;  // well past the module's end
            record_shots(::testing::TempDir().c_str(), &at, 1, 60);
            demo_main(offline_options(), parts);
            std::exit(frames == 1201 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {
// A module whose only mark (value 9) sits at row 4: heard about 4 rows x 96 ms after the start.
bytes module_with_early_mark() { return small_module(32, 9, 4); }

int64_t heard_after_ms = -1;
uint64_t play_started = 0;
}  // namespace

// In real time the mark arrives when its row is heard, through a sound device or, without one, silently.
TEST(Music, MarksKeepTimeWithAndWithoutADevice)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* driver : {"dummy", "no-such-audio-driver"}) {
        EXPECT_EXIT(
            {
                setenv("SDL_AUDIODRIVER", driver, 1);
                std::string path = fixture_file(fixture_dir(), "early.xm", module_with_early_mark());
                plat_music_output(PLAT_AUDIO_DEVICE);
                plat_music_startup();
                if (!plat_music_load(path.c_str())) std::exit(2);
                play_started = SDL_GetPerformanceCounter();
                plat_music_play(0, 0, true, [](uint32_t value, uint32_t, uint32_t) {
                    if (value == 9 && heard_after_ms < 0)
                        heard_after_ms = static_cast<int64_t>((SDL_GetPerformanceCounter() - play_started) * 1000 /
                                                              SDL_GetPerformanceFrequency());
                });
                for (int i = 0; i < 200 && heard_after_ms < 0; ++i) {
                    plat_music_poll();
                    plat_sleep_ms(10);
                }
                plat_music_stop();
                std::fprintf(stderr, "heard after %lld ms\n", static_cast<long long>(heard_after_ms));
                // Never before the row is heard; the upper bound only says it came at all on a busy machine.
                std::exit(heard_after_ms >= 330 && heard_after_ms <= 2000 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "heard after")
            << driver;
    }
}

// A mark on the module's very first row is heard when the music starts there, but not when the show starts at
// the part that this mark 1 begins (it ended the part before).
TEST(Music, MarkOnTheFirstRowFiresOnlyFromTheStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool at_part : {false, true}) {
        EXPECT_EXIT(
            {
                std::string path = fixture_file(fixture_dir(), "first.xm", small_module(16, MARK_NEXT_PART, 0));
                prepare_offline_show();
                if (!music_load(path.c_str(), 1)) std::exit(2);
                if (at_part && !music_start_at_part(1)) std::exit(3);
                music_play();
                int fired = 0;
                for (int frame = 0; frame < 30; ++frame) {
                    plat_counter();  // the next frame's time
                    music_poll();
                    fired += sync_fired(MARK_NEXT_PART);
                }
                std::exit(fired == (at_part ? 0 : 1) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << (at_part ? "started at the part" : "started from the beginning");
    }
}

// With detection on the music goes to the system's default device whatever was configured; with it off,
// the configured output is used: a device at the chosen rate, or no sound at all.
TEST(Music, ConfiguredOutputIsUsedOnlyWithoutDetection)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct {
        int detect;
        bool none;
        int output;
    } cases[] = {{1, true, PLAT_OUTPUT_DEVICE}, {0, true, PLAT_OUTPUT_SILENT}, {0, false, PLAT_OUTPUT_DEVICE}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                setenv("SDL_AUDIODRIVER", "dummy", 1);
                std::string path = fixture_file(fixture_dir(), "output.xm", module_with_early_mark());
                plat_music_output(PLAT_AUDIO_DEVICE);
                music_startup();
                plat_sound_choice choice;
                choice.none = c.none;
                choice.rate = 22050;
                choice.buffer_frames = 512;
                plat_music_keep_choice(choice);
                if (!music_load(path.c_str(), c.detect)) std::exit(2);
                music_play();
                int output = plat_music_output_in_use();
                music_stop();
                std::exit(output == c.output ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << "detect " << c.detect << (c.none ? ", no sound chosen" : ", a device chosen");
    }
}

namespace {

// A few rows of three channels (0 lead, 1 pad, 2 bass) for the builder's check of held lead notes.
struct cell_at {
    int channel, row, note, volume;  // volume 0..64, or -1 for none; note 0 for none
};
struct clash_case {
    const char* name;
    std::vector<cell_at> cells;
    std::vector<int> clash_rows;  // the first row of each clash found
};

constexpr int B4 = 60, C4 = 49, Cs6 = 74, D2 = 27, D5 = 63, E5 = 65, F4 = 54, F5 = 66, A3 = 46, OFF = xm::KEY_OFF;

const clash_case clash_cases[] = {
    {"held B over C", {{0, 0, B4, -1}, {0, 8, OFF, -1}, {1, 0, C4, -1}}, {0}},
    {"held D over D minor", {{0, 0, D5, -1}, {1, 0, F4, -1}, {2, 0, D2, -1}}, {}},
    {"a whole tone apart", {{0, 0, E5, -1}, {2, 0, D2, -1}}, {}},
    {"a semitone and octaves apart", {{0, 0, Cs6, -1}, {2, 0, D2, -1}}, {0}},
    {"a passing note of three rows", {{0, 0, E5, -1}, {0, 3, F5, -1}, {1, 0, F4, -1}}, {}},
    {"the same note struck twice, two rows each", {{0, 0, B4, -1}, {0, 2, B4, -1}, {0, 4, OFF, -1}, {1, 0, C4, -1}}, {}},
    {"a pad gliding onto a clash late in the held note", {{0, 0, B4, -1}, {0, 8, OFF, -1}, {1, 0, A3, -1}, {1, 6, C4, -1}}, {6}},
    {"the bass keyed off before the lead", {{0, 4, B4, -1}, {2, 0, C4 - 24, -1}, {2, 4, OFF, -1}}, {}},
    {"a pad at volume zero", {{0, 4, B4, -1}, {1, 0, C4, -1}, {1, 4, 0, 0}}, {}},
    {"a pad brought back by its volume", {{0, 4, B4, -1}, {1, 0, C4, -1}, {1, 4, 0, 0}, {1, 10, 0, 40}}, {10}},
};

} // namespace

// The music builder refuses a lead note of four rows or more a semitone from a pad or bass note sounding
// with it, and lets passing notes, whole tones and silenced notes through.
TEST(Music, HeldLeadNotesASemitoneFromTheHarmonyAreFound)
{
    for (const clash_case& c : clash_cases) {
        SCOPED_TRACE(c.name);
        constexpr int channels = 3;
        std::vector<xm::cell> cells(16 * channels);
        for (const cell_at& a : c.cells) {
            xm::cell& cell = cells[static_cast<size_t>(a.row * channels + a.channel)];
            cell.note = static_cast<uint8_t>(a.note);
            if (a.volume >= 0) cell.volume = static_cast<uint8_t>(0x10 + a.volume);
        }
        std::vector<int> rows;
        for (const harmony::clash& k : harmony::held_clashes(cells, channels, {0}, {1, 2})) rows.push_back(k.row);
        EXPECT_EQ(rows, c.clash_rows);
    }
}
