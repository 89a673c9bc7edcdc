#include <gtest/gtest.h>

#include <SDL.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/drivers.h"
#include "fixtures.h"
#include "io/io.h"
#include "offline_show.h"
#include "math/vecmath.h"
#include "platform/platform.h"
#include "shell/record.h"
#include "shell/shell.h"
#include "shell/show.h"
#include "shell/stats.h"
#include "common/sync.h"

namespace {

// A copy of the show's table for a test to change.
struct show_copy {
    show_part parts[PART_COUNT];
    show_copy() { std::copy(show_parts, show_parts + PART_COUNT, parts); }
};

// Runs the show (or the given table) offline through the capture driver, ending after the frame at show
// time `until` (seconds).
int run_offline(double until, const show_part* parts = nullptr)
{
    prepare_offline_show();
    sync_clear();
    std::string dir = ::testing::TempDir();
    record_shots(dir.c_str(), &until, 1, 60);
    return demo_main(offline_options(), parts);
}

// The text as a regular expression that matches it literally.
std::string literally(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

void push_escape()
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
}

// Start-up failures, each in a fresh process: the exact text on standard error and exit code 0.
struct startup_failure {
    const char* name;
    void (*arrange)();
    const char* driver;
    const char* text;
};

// Runs the show from a fresh folder holding the given data.wef (none when empty).
void in_folder_with_archive(const bytes& archive)
{
    std::string dir = fixture_dir();
    if (!archive.empty()) fixture_file(dir, "data.wef", archive);
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

// The show played by the failure cases: the show's own table, or one with a part's initialiser replaced.
const show_part* failure_show = nullptr;
void with_init(int part, part_initialiser init)
{
    static show_copy show;
    show.parts[part].init = init;
    failure_show = show.parts;
}

const startup_failure startup_failures[] = {
    {"no archive", [] { in_folder_with_archive({}); }, "capture", "^Error: CRC Check on zip failed\n$"},
    {"archive with the stored checksum",
     [] { in_folder_with_archive(zip_archive({}, "", "", true, ARCHIVE_CRC_STORED)); }, "capture",
     "CRC Check on zip failed"},
    {"checksum right but not an archive",
     [] {
         bytes junk = as_bytes("not an archive at all");
         uint32_t crc = static_cast<uint32_t>(crc32(0, junk.data(), static_cast<uInt>(junk.size())));
         uint32_t patch = crc_patch(crc, ARCHIVE_CRC_STORED + 1);
         for (int i = 0; i < 4; ++i) junk.push_back(static_cast<uint8_t>(patch >> (8 * i)));
         in_folder_with_archive(junk);
     },
     "capture", "Error initializing packed file sytem."},
    {"checksum right over two gigabytes",
     [] {
         // A sparse file of 2 GiB of zeros and four bytes that make its CRC-32 right: the check reads it
         // through in small steps (an allocation of 1 MiB or more would fail) and reaches the mount.
         constexpr off_t zeros = off_t{1} << 31;
         std::vector<uint8_t> block(1 << 16, 0);
         uLong crc = crc32(0, block.data(), static_cast<uInt>(block.size()));
         for (off_t n = off_t{1} << 16; n < zeros; n *= 2) crc = crc32_combine(crc, crc, n);
         uint32_t patch = crc_patch(static_cast<uint32_t>(crc), ARCHIVE_CRC_STORED + 1);
         in_folder_with_archive({});
         FILE* f = std::fopen("data.wef", "wb");
         ASSERT_NE(f, nullptr);
         ASSERT_EQ(ftruncate(fileno(f), zeros), 0);
         ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
         for (int i = 0; i < 4; ++i) std::fputc(static_cast<int>((patch >> (8 * i)) & 0xFF), f);
         std::fclose(f);
         mem_fail_at(1, 1 << 20);
     },
     "capture", "Error initializing packed file sytem."},
    {"no counter", [] { plat_fail(PLAT_FAIL_COUNTER); }, "capture", "No high preformance timer availible."},
    {"no memory", [] { mem_fail_at(2, SCREEN_W * SCREEN_H * 4); }, "capture", "Too little memory..\nAlready?!"},
    {"no window", [] { plat_fail(PLAT_FAIL_WINDOW); }, "win32gdi",
     "Couldn't open 320x240 in 32,24 or 16 bits depth.."},
    {"no full screen device", [] { plat_fail(PLAT_FAIL_FS_START); }, "dx7",
     "Couldn't open 320x240 in 32,24 or 16 bits depth.."},
    {"unknown driver", [] {}, "nonesuch", "Failed to use nonesuch"},
    {"initialiser fails", [] { with_init(2, [] { return 0; }); }, "capture", "Failed to initialize data.."},
    {"escape while loading", [] { with_init(0, [] { push_escape(); return 1; }); }, "win32gdi", "User aborted.."},
};

void PrintTo(const startup_failure& f, std::ostream* os) { *os << f.name; }

class StartupFailure : public ::testing::TestWithParam<startup_failure> {};

TEST_P(StartupFailure, ShowsItsTextAndExitsWithZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const startup_failure& f = GetParam();
    EXPECT_EXIT(
        {
            plat_message_boxes_enabled(false);
            f.arrange();
            if (std::string(f.driver) == "capture") record_go_offline(60);
            show_options options;
            options.driver_name = f.driver;
            std::exit(demo_main(options, failure_show));
        },
        ::testing::ExitedWithCode(0), f.text[0] == '^' ? std::string(f.text) : literally(f.text));
}

INSTANTIATE_TEST_SUITE_P(Shell, StartupFailure, ::testing::ValuesIn(startup_failures),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n) if (c == ' ') c = '_';
                             return n;
                         });

// Black rows of the progress screen as seen by each initialiser (the frame shown after the step before).
std::vector<int> black_rows_seen;
template <int Step>
int observe_progress()
{
    int w = 0, h = 0;
    const uint8_t* rgb = capture_frame(&w, &h);
    int black = 0;
    while (black < h && rgb[static_cast<size_t>(black) * w * 3] == 0 && rgb[(static_cast<size_t>(black) * w + w - 1) * 3] == 0)
        ++black;
    for (int y = black; y < h; ++y)
        if (rgb[static_cast<size_t>(y) * w * 3] != 255) return 0;  // the rest is still white
    black_rows_seen.push_back(black);
    return 1;
}

TEST(Shell, ProgressScreenGrowsThirtyRowsPerStep)
{
    // The parts loaded in steps 0, 4, 5 and 7 look at the screen instead; the others load as they are.
    show_copy show;
    show.parts[3].init = observe_progress<0>;
    show.parts[2].init = observe_progress<4>;
    show.parts[4].init = observe_progress<5>;
    show.parts[6].init = observe_progress<7>;
    EXPECT_EQ(run_offline(0, show.parts), 0);
    EXPECT_EQ(black_rows_seen, (std::vector<int>{0, 120, 150, 210}));
    int w = 0, h = 0;
    const uint8_t* rgb = capture_frame(&w, &h);
    EXPECT_EQ(rgb[(239 * 320 + 5) * 3 + 1], 0);  // after the last step the whole frame is black
}

// Parts that record the order they ran in and raise mark 1 on chosen frames.
std::vector<int> visited;
int frames_in_part = 0;
template <int Part>
void marking_part(pixmap* frame)
{
    if (visited.empty() || visited.back() != Part) {
        visited.push_back(Part);
        frames_in_part = 0;
    }
    frame->pixels[0] = 0xFF0000FF;
    if (++frames_in_part == 3) {
        sync_callback(1, 0, 0);
        if (Part == 2) sync_callback(1, 0, 0);  // twice in one frame: still only one step
    }
}

TEST(Shell, MarkOneWalksThroughEveryPartAndEndsTheShow)
{
    show_copy show;
    const part_renderer marking[PART_COUNT] = {marking_part<0>, marking_part<1>, marking_part<2>, marking_part<3>,
                                               marking_part<4>, marking_part<5>, marking_part<6>};
    for (int p = 0; p < PART_COUNT; ++p) show.parts[p].render = marking[p];
    EXPECT_EQ(run_offline(1000, show.parts), 0);  // ends on the seventh mark long before the shot time
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    for (int p = 0; p < PART_COUNT; ++p) EXPECT_EQ(stats_part(p).frames, 3) << "part " << p;  // --stats sees them
    EXPECT_EQ(beat_ms, 384);
    // The end handed back what loading made: the sine table (the second loading step) and the spare frame.
    EXPECT_EQ(sin_table, nullptr);
    EXPECT_EQ(spare_frame, nullptr);
}

// The show advances one step per call, a frame per call once it plays, and can be ended between any two
// steps (by a host that owns the event loop): the music stops and everything loaded is handed back.
TEST(Shell, StepsOneFrameAtATimeAndEndsAnywhere)
{
    static int frames = 0;
    show_copy show;
    show.parts[0].render = [](pixmap*) { ++frames; };
    prepare_offline_show();
    capture_set_sink(nullptr);
    show_start(offline_options(), show.parts);
    int steps = 0;
    while (frames < 5 && show_step()) ++steps;
    // Mount, open, the progress screen, the loading steps, the music's start, then five frames.
    EXPECT_EQ(steps, 3 + LOADING_STEPS + 1 + 5);
    EXPECT_TRUE(show_step());
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(plat_music_output_in_use(), PLAT_OUTPUT_SILENT);
    EXPECT_EQ(show_end(), 0);
    EXPECT_EQ(plat_music_output_in_use(), PLAT_OUTPUT_NONE);
    EXPECT_EQ(spare_frame, nullptr);
    EXPECT_EQ(sin_table, nullptr);
    EXPECT_FALSE(show_step());
}

TEST(Shell, ClockIsTheCounterInMilliseconds)
{
    static std::vector<int32_t> clocks;
    show_copy show;
    show.parts[0].render = [](pixmap*) { clocks.push_back(clock_ms); };
    EXPECT_EQ(run_offline(0.05, show.parts), 0);
    ASSERT_EQ(clocks.size(), 4u);  // frames 0..3 at 60 frames per second
    EXPECT_NE(clocks[0], 0);
    EXPECT_EQ(clocks[1] - clocks[0], 16);
    EXPECT_EQ(clocks[3] - clocks[0], 50);

    // The show mounted the archive: members, encrypted or not, open by name.
    for (const char* member : {"VELMORA.NFO", "file_id.diz"}) {
        int size = 0;
        uint8_t* b = io_load(member, &size);
        ASSERT_NE(b, nullptr) << member << ": " << io_message();
        EXPECT_NE(std::string(reinterpret_cast<char*>(b)).find("VELMORA PASSAGE"), std::string::npos);
        mem_release(b);
    }
}

TEST(Sync, FiredOnceAndRecentWindow)
{
    sync_clear();
    clock_ms = 5000;
    int32_t e = -7;
    EXPECT_EQ(sync_recent(4, 307, &e), 0);
    EXPECT_EQ(e, -7);
    EXPECT_EQ(sync_fired(4), 0);
    sync_callback(4, 1, 2);
    EXPECT_EQ(sync_fired(4), 1);
    EXPECT_EQ(sync_fired(4), 0);
    clock_ms = 5100;
    EXPECT_EQ(sync_recent(4, 307, &e), 1);
    EXPECT_EQ(e, 100);
    clock_ms = 5400;
    EXPECT_EQ(sync_recent(4, 307, &e), 0);
    EXPECT_EQ(e, 400);
    sync_callback(4, 0, 0);
    sync_callback(4, 0, 0);
    EXPECT_EQ(sync_fired(4), 1);  // fired twice since the last question: reported once
    EXPECT_EQ(sync_fired(4), 0);
}

} // namespace

// A request of the system to end the program (SIGTERM at log-out) while the parts load ends the show
// quietly with exit code 0: no "User aborted.." box, which the viewer's own Escape keeps.
TEST(Shell, ASignalWhileLoadingEndsQuietly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string log = ::testing::TempDir() + "signal_while_loading.txt";
            if (!std::freopen(log.c_str(), "w", stderr)) std::exit(4);
            plat_start();
            static int frames = 0;
            show_part parts[PART_COUNT];
            for (int p = 0; p < PART_COUNT; ++p) parts[p] = show_parts[p];
            parts[0].init = [] {
                std::raise(SIGTERM);
                return particle_init();
            };
            parts[0].render = [](pixmap*) { ++frames; };
            prepare_offline_show();
            double at = 1;
            record_shots(::testing::TempDir().c_str(), &at, 1, 60);
            const int code = demo_main(offline_options(), parts);
            std::fflush(stderr);
            std::ifstream said(log);
            const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
            std::exit(code == 0 && frames == 0 && text.find("User aborted") == std::string::npos ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
