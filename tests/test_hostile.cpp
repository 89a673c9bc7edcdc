// Damaged archives run through the real program: each case rebuilds data.wef from the real members with
// one fault (a member cut short, a header that lies, a count or a size no file can hold, numbers that
// are not finite, another password, data that does not inflate), keeps the whole-file checksum right so
// the damage reaches the loaders, and runs velmora offline on it in a folder of its own. The program must
// end as it means to: exit status 0 with its message (status 255 with the parse error for the tokenizer's
// fatal errors), or play on where the damage is harmless; never a sanitizer report, and in the normal
// build never more than 64 MB resident.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "common/constants.h"
#include "fixtures.h"
#include "io/io.h"
#include "parts/morph_internal.h"
#include "writers.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_SANITIZED 1
#endif
#endif
#ifndef VELMORA_SANITIZED
#define VELMORA_SANITIZED 0
#endif

namespace {

using members = std::vector<zip_member>;

bytes file_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

uint32_t get32(const bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t get16(const bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
void set32(bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void set16(bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The local header of each member of an archive built by zip_archive, in file order.
struct local_header {
    std::string name;
    size_t at;        // offset of the signature
    size_t data;      // offset of the (encrypted, deflated) data
    uint32_t stored;  // bytes of data
    bool encrypted;
};
std::vector<local_header> local_headers(const bytes& archive)
{
    std::vector<local_header> list;
    size_t at = 0;
    while (at + 30 <= archive.size() && get32(archive, at) == 0x04034B50) {
        size_t name_length = get16(archive, at + 26), extra = get16(archive, at + 28);
        local_header h;
        h.name.assign(reinterpret_cast<const char*>(&archive[at + 30]), name_length);
        h.at = at;
        h.data = at + 30 + name_length + extra;
        h.stored = get32(archive, at + 18);
        h.encrypted = get16(archive, at + 6) & 1;
        list.push_back(h);
        at = h.data + h.stored;
    }
    return list;
}
local_header header_of(const bytes& archive, const std::string& name)
{
    for (const local_header& h : local_headers(archive))
        if (h.name == name) return h;
    ADD_FAILURE() << "no member " << name;
    return {};
}

// A member's local header stating another unpacked size.
void unpacked_size(bytes& archive, const std::string& name, int change)
{
    size_t at = header_of(archive, name).at + 22;
    set32(archive, at, get32(archive, at) + static_cast<uint32_t>(change));
}

// The show's members as the program reads them: unpacked from the built data.wef by the archive driver.
const members& real_members()
{
    static const members list = [] {
        members m;
        bytes archive = file_bytes(ARCHIVE_NAME);
        if (!zip_driver.init(ARCHIVE_NAME)) return m;
        zip_driver.control(nullptr, ZIP_SET_PASSWORD, const_cast<char*>(ARCHIVE_PASSWORD));
        for (const local_header& h : local_headers(archive)) {
            io_file* f = zip_driver.open(h.name.c_str(), "rb");
            if (!f) continue;
            m.push_back({h.name, bytes(f->data, f->data + f->size), h.encrypted});
            zip_driver.close(f);
        }
        zip_driver.deinit();
        return m;
    }();
    return list;
}

bytes& member(members& m, const std::string& name)
{
    for (zip_member& z : m)
        if (z.name == name) return z.data;
    ADD_FAILURE() << "no member " << name;
    static bytes none;
    return none;
}

// The last four bytes (the end of the archive comment) chosen again so that the whole file's CRC-32 is
// the one the program checks, after the bytes before them were changed.
void repatch(bytes& archive)
{
    uint32_t crc = static_cast<uint32_t>(crc32(0, archive.data(), static_cast<uInt>(archive.size() - 4)));
    set32(archive, archive.size() - 4, crc_patch(crc, ARCHIVE_CRC_STORED + 1));
}

// A text member with its first occurrence of `from` replaced.
void replace(members& m, const char* name, const std::string& from, const std::string& to)
{
    bytes& b = member(m, name);
    std::string s(b.begin(), b.end());
    size_t at = s.find(from);
    ASSERT_NE(at, std::string::npos) << name << " has no " << from;
    s.replace(at, from.size(), to);
    b.assign(s.begin(), s.end());
}
void cut(members& m, const char* name, size_t size) { member(m, name).resize(size); }
// A .sp track with every channel value of every key replaced by `value` (its times and keys kept).
void sp_values(members& m, const char* name, const std::string& value)
{
    bytes& b = member(m, name);
    std::istringstream in(std::string(b.begin(), b.end()));
    std::vector<std::string> t((std::istream_iterator<std::string>(in)), std::istream_iterator<std::string>());
    ASSERT_GE(t.size(), 3u) << name;
    size_t channels = std::stoul(t[2]), key = 6 + channels;
    for (size_t i = 3; i + key <= t.size(); i += key)
        for (size_t c = 0; c < channels; ++c) t[i + 6 + c] = value;
    std::string text;
    for (const std::string& w : t) text += w + "\n";
    b.assign(text.begin(), text.end());
}
// A 24-bit TGA header saying width x height.
void tga_size(members& m, const char* name, int width, int height)
{
    bytes& b = member(m, name);
    set16(b, 12, static_cast<uint32_t>(width));
    set16(b, 14, static_cast<uint32_t>(height));
}
// V3O header fields: counts of materials, textures and vertices; the first material record. Materials take
// 75 bytes, vertices 12, then come the faces.
constexpr size_t V3O_MATERIALS = 42, V3O_TEXTURES = 46, V3O_VERTICES = 54, V3O_RECORDS = 58;
size_t v3o_vertices(const bytes& b) { return V3O_RECORDS + get32(b, V3O_MATERIALS) * 75; }
size_t v3o_faces(const bytes& b) { return v3o_vertices(b) + get32(b, V3O_VERTICES) * 12; }

// How the program is run on a case: from the start of a part, a shot at a show time at a frame rate.
struct run_plan {
    int part = 0;
    double shot = 0.5;
    int fps = 10;
};

struct hostile_case {
    const char* name;
    void (*damage_members)(members&);  // before the archive is built, or null
    void (*damage_archive)(bytes&);    // after, or null; the checksum is made right again afterwards
    int status;                        // exit status: 0, or 255 for the tokenizer's fatal errors
    const char* err;                   // expected on standard error; null: no failure reported there
    const char* out;                   // expected on standard output, or null
    bool plays;                        // the show goes on and writes its shot
    run_plan plan = {};
    const char* password = ARCHIVE_PASSWORD;
    bool keep_checksum = true;         // false: the archive's checksum is left wrong
};
void PrintTo(const hostile_case& c, std::ostream* os) { *os << c.name; }

constexpr const char* LOAD_FAILED = "Failed to initialize data..: Failed to initialize data..";
constexpr const char* NO_ARCHIVE = "Error: Error initializing packed file sytem.";

const hostile_case cases[] = {
    // ---- the archive itself ----
    {"archive_checksum_wrong", nullptr, [](bytes& a) { a[a.size() / 2] ^= 0x55; }, 0, "Error: CRC Check on zip failed",
     nullptr, false, {}, ARCHIVE_PASSWORD, false},
    {"archive_cut_inside_a_member", nullptr, [](bytes& a) { a.resize(a.size() / 2); }, 0, NO_ARCHIVE, nullptr, false},
    {"archive_cut_before_its_end_record", nullptr,
     [](bytes& a) { a.resize(header_of(a, "upscrol.tga").data + header_of(a, "upscrol.tga").stored + 20); }, 0,
     NO_ARCHIVE, nullptr, false},
    {"archive_of_garbage", nullptr,
     [](bytes& a) {
         for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 7 + 3);
     },
     0, NO_ARCHIVE, nullptr, false},
    {"stored_size_past_the_end", nullptr, [](bytes& a) { set32(a, header_of(a, "METAL.TGA").at + 18, 0x7FFFFFFF); }, 0,
     NO_ARCHIVE, nullptr, false},
    {"streamed_member", nullptr, [](bytes& a) { a[header_of(a, "METAL.TGA").at + 6] |= 8; }, 0, NO_ARCHIVE, nullptr,
     false},
    {"unpacked_size_larger", nullptr, [](bytes& a) { unpacked_size(a, "METAL.TGA", +4096); }, 0, LOAD_FAILED,
     "[DIST]: Error loading lights..", false},
    {"unpacked_size_smaller", nullptr, [](bytes& a) { unpacked_size(a, "METAL.TGA", -18); }, 0, LOAD_FAILED,
     "[DIST]: Error loading lights..", false},
    {"unpacked_size_huge", nullptr, [](bytes& a) { set32(a, header_of(a, "UNITED.tga").at + 22, 0xFFFFFFF0u); }, 0,
     LOAD_FAILED, nullptr, false},
    {"member_checksum_differs", nullptr, [](bytes& a) { a[header_of(a, "METAL.TGA").at + 14] ^= 1; }, 0, LOAD_FAILED,
     "[DIST]: Error loading lights..", false},
    {"garbage_deflate_encrypted", nullptr,
     [](bytes& a) {
         local_header h = header_of(a, "METAL.TGA");
         for (size_t i = h.data + 12 + 100; i < h.data + h.stored; ++i) a[i] = static_cast<uint8_t>(i * 13);
     },
     0, LOAD_FAILED, "[DIST]: Error loading lights..", false},
    {"garbage_deflate_plain", nullptr,
     [](bytes& a) {
         local_header h = header_of(a, "PIC_F.TGA");
         for (size_t i = h.data; i < h.data + h.stored; ++i) a[i] = static_cast<uint8_t>(i * 13);
     },
     0, LOAD_FAILED, "[PARTICLE]:Unable to load picture!", false},
    {"wrong_password", nullptr, nullptr, 0, LOAD_FAILED, "morph_init(): Couldn't load..", false, {},
     "not the password"},
    {"member_missing", [](members& m) { std::erase_if(m, [](const zip_member& z) { return z.name == "d_mark.sp"; }); },
     nullptr, 0, LOAD_FAILED, "[DIST]: Error loading light-splines..", false},

    // ---- pictures ----
    {"tga_cut_short", [](members& m) { cut(m, "BGPIC.TGA", 100000); }, nullptr, 0, LOAD_FAILED,
     "[PARTICLE]:Unable to load bgpic.vio", false},
    {"tga_header_only", [](members& m) { cut(m, "VESKO.TGA", 18); }, nullptr, 0, LOAD_FAILED,
     "[PARTICLE]:Unable to load picture!", false},
    {"tga_huge_dimensions", [](members& m) { tga_size(m, "VESKO.TGA", 65535, 65535); }, nullptr, 0, LOAD_FAILED,
     "[PARTICLE]:Unable to load picture!", false},
    {"tga_zero_width", [](members& m) { tga_size(m, "PIC_G.TGA", 0, 96); }, nullptr, 0, LOAD_FAILED,
     "[PARTICLE]:Unable to load picture!", false},
    {"tga_unsupported_depth", [](members& m) { member(m, "PIC_H2.TGA")[16] = 8; }, nullptr, 0, LOAD_FAILED,
     "[PARTICLE]:Unable to load picture!", false},
    {"tga_bob_too_large",
     [](members& m) {
         cut(m, "BOB6.TGA", 18 + 256 * 3);
         tga_size(m, "BOB6.TGA", 256, 1);
     },
     nullptr, 0, LOAD_FAILED, "[PARTICLE]:Unable to load bob:6", false},
    {"tga_large_and_whole", [](members& m) {
         // Every pixel there: the archive's deflate makes the member small, unpacked it is large.
         bytes& b = member(m, "BGPIC.TGA");
         b.assign(18 + 3000 * 3000 * 3, 0);
         b[2] = 2;
         b[16] = 24;
         tga_size(m, "BGPIC.TGA", 3000, 3000);
     },
     nullptr, 0, LOAD_FAILED, "[PARTICLE]:Unable to load bgpic.vio", false},
    {"tga_other_size_than_its_part_needs", [](members& m) { tga_size(m, "BGPIC2.TGA", 320, 239); }, nullptr, 0,
     LOAD_FAILED, "morph_init(): BGPIC2.TGA is smaller than 320 x 240.", false},
    {"tga_scroll_text_too_short", [](members& m) { tga_size(m, "upscrol.tga", 320, 700); }, nullptr, 0, LOAD_FAILED,
     "Error loading upscrol.tga: the picture must be 320 wide", false},

    // ---- splines ----
    {"sp_not_a_number_in_the_title_blur", [](members& m) { sp_values(m, "d_mark.sp", "nan"); }, nullptr, 0, nullptr,
     nullptr, true, {1, 1.5}},
    {"sp_infinite_and_huge_values", [](members& m) {
         sp_values(m, "d_mark.sp", "1e30");
         sp_values(m, "d_light1.sp", "-inf");
         sp_values(m, "dist1.sp", "3e38");
         sp_values(m, "d_pos.sp", "inf");
     },
     nullptr, 0, nullptr, nullptr, true, {1, 4}},
    {"sp_infinite_particle_lights",
     [](members& m) {
         sp_values(m, "S_LIGHT1.SP", "inf");
         sp_values(m, "S_LIGHT2.SP", "nan");
     },
     nullptr, 0, nullptr, nullptr, true, {0, 41.5, 4}},
    {"sp_key_count_past_the_end", [](members& m) { replace(m, "S_LIGHT2.SP", "1\n9\n", "1\n999999999\n"); }, nullptr,
     255, "Parse error: Unexpected end of file.", nullptr, false},
    {"sp_malformed_float", [](members& m) { replace(m, "d_pos.sp", " 0 ", " junk "); }, nullptr, 255,
     "Parse error: Malformed float.", nullptr, false},
    {"sp_zero_channels", [](members& m) { replace(m, "S_LIGHT3.SP", "1\n9\n2\n", "1\n9\n0\n"); }, nullptr, 0,
     LOAD_FAILED, "[PARTICLE]: Error loading light-splines..", false},
    {"sp_cut_short", [](members& m) { cut(m, "dist2.sp", member(m, "dist2.sp").size() / 2); }, nullptr, 255,
     "Parse error:", nullptr, false},

    // ---- meshes ----
    {"v3o_cut_short", [](members& m) { cut(m, "OBJ_1.V3O", 30000); }, nullptr, 0, LOAD_FAILED,
     "morph_init(): Couldn't load..", false},
    {"v3o_huge_vertex_count", [](members& m) { set32(member(m, "OBJ_2.V3O"), V3O_VERTICES, 0x08000000); }, nullptr, 0,
     LOAD_FAILED, "morph_init(): Couldn't load..", false},
    {"v3o_negative_vertex_count", [](members& m) { set32(member(m, "OBJ_2.V3O"), V3O_VERTICES, 0xFFFFFFFF); }, nullptr,
     0, LOAD_FAILED, "morph_init(): Couldn't load..", false},
    {"v3o_with_a_texture", [](members& m) { set32(member(m, "OBJ_1.V3O"), V3O_TEXTURES, 1); }, nullptr, 0, LOAD_FAILED,
     "texture_fetch!", false},
    {"v3o_material_index_outside", [](members& m) {
         bytes& b = member(m, "OBJ_1.V3O");
         set32(b, v3o_faces(b) + 4, get32(b, V3O_MATERIALS));  // the first face's material
     },
     nullptr, 0, LOAD_FAILED, "morph_init(): Couldn't load..", false},
    {"v3o_non_finite_vertices", [](members& m) {
         bytes& b = member(m, "OBJ_1.V3O");
         size_t vertices = v3o_vertices(b);
         set32(b, vertices, 0x7FC00000);       // NaN
         set32(b, vertices + 16, 0x7F800000);  // +infinity
         set32(b, vertices + 36, 0xFF7FFFFF);  // the lowest float
     },
     nullptr, 0, nullptr, nullptr, true, {3, 6}},

    // ---- the raytracer's scene ----
    {"rrm_cut_short", [](members& m) { cut(m, "MY_SCENE.RRM", 20000); }, nullptr, 255, "Parse error:", nullptr, false},
    // The scene's key counts are not trusted: keys are read up to the block's end.
    {"rrm_key_count_lies", [](members& m) { replace(m, "MY_SCENE.RRM", "keynum 17", "keynum 2000000000"); }, nullptr, 0,
     nullptr, nullptr, true, {2, 1}},
    {"rrm_channel_count_huge", [](members& m) { replace(m, "MY_SCENE.RRM", "infoch 6", "infoch 1000000"); }, nullptr, 0,
     LOAD_FAILED, "FATAL! Unable to load my_scene.rrm.", false},
    {"rrm_camera_too_large", [](members& m) { replace(m, "MY_SCENE.RRM", "width 80", "width 80000"); }, nullptr, 0,
     LOAD_FAILED, "FATAL! my_scene.rrm needs a camera of 80 x 40 rays.", false},
    {"rrm_non_finite_numbers", [](members& m) {
         replace(m, "MY_SCENE.RRM", "zoom 62", "zoom nan");
         replace(m, "MY_SCENE.RRM", "intensity 1.0", "intensity inf");
         replace(m, "MY_SCENE.RRM", "key 3.600 -65.638", "key 3.600 -1e38");
         replace(m, "MY_SCENE.RRM", "ambient 0.1", "ambient -inf");
     },
     nullptr, 0, nullptr, nullptr, true, {2, 3}},

    // ---- the morph part's fixed-layout files ----
    {"glyphs_one_byte_short",
     [](members& m) { cut(m, "GRTTXT.SCX", static_cast<size_t>(morph_glyph_bytes_needed() - 1)); }, nullptr, 0,
     LOAD_FAILED, "morph_init(): GRTTXT.SCX is too short for its text.", false},
    {"twister_texture_one_texel_short",
     [](members& m) { cut(m, "TWISTTEX.32B", TWIST_TEX_W * TWIST_TEX_ROWS * 4 - 4); }, nullptr, 0, nullptr,
     "Coulnd't load twisttex.32b", true, {3, 8}},
};

// What a run left behind.
struct outcome {
    int status = -1;       // exit status, or 128 + signal
    long peak_kb = 0;      // peak resident set size
    std::string out, err;  // standard output and error
    bool shot = false;     // the shot was written
};

std::string text_of(const std::string& path)
{
    bytes b = file_bytes(path);
    return std::string(b.begin(), b.end());
}

// A folder of its own holding a copy of the program (it makes its own folder the working directory) and
// the music; removed afterwards.
struct run_folder {
    std::string dir = fixture_dir();
    run_folder()
    {
        fixture_file(dir, "velmora", file_bytes("velmora"));
        chmod((dir + "/velmora").c_str(), 0755);
        fixture_file(dir, MUSIC_NAME, file_bytes(MUSIC_NAME));
    }
    ~run_folder() { std::filesystem::remove_all(dir); }
};

outcome run_program(const std::string& dir, const run_plan& plan)
{
    std::string shots = dir + "/shots";
    mkdir(shots.c_str(), 0777);
    std::string png = shots + "/frame_" + [&] {
        char n[16];
        std::snprintf(n, sizeof n, "%06d", static_cast<int>(plan.shot * plan.fps + 1e-6));
        return std::string(n);
    }() + ".png";
    unlink(png.c_str());
    std::string exe = dir + "/velmora", part = std::to_string(plan.part), fps = std::to_string(plan.fps),
                shot = std::to_string(plan.shot);
    std::vector<const char*> argv = {exe.c_str(), "--mute", "--fps", fps.c_str(), "--part", part.c_str(),
                                     "--shot", shot.c_str(), "--out", shots.c_str(), nullptr};
    // No display and no sound device; the sanitizers (in their build) stop at the first report.
    std::vector<std::string> env_text = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                         "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1",
                                         "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"};
    for (char** e = environ; *e; ++e) {
        std::string v = *e, key = v.substr(0, v.find('='));
        if (key != "DISPLAY" && key != "WAYLAND_DISPLAY" && key.rfind("SDL_", 0) != 0 && key != "ASAN_OPTIONS" &&
            key != "UBSAN_OPTIONS")
            env_text.push_back(v);
    }
    std::vector<const char*> envp;
    for (const std::string& v : env_text) envp.push_back(v.c_str());
    envp.push_back(nullptr);
    std::string out_path = dir + "/stdout", err_path = dir + "/stderr";
    pid_t child = fork();
    if (child == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        execve(exe.c_str(), const_cast<char* const*>(argv.data()), const_cast<char* const*>(envp.data()));
        _exit(127);
    }
    outcome o;
    if (child < 0) return o;
    int wstatus = 0;
    rusage usage{};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        pid_t done = wait4(child, &wstatus, WNOHANG, &usage);
        if (done == child) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            wait4(child, &wstatus, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    o.peak_kb = usage.ru_maxrss;
    o.out = text_of(out_path);
    o.err = text_of(err_path);
    o.shot = access(png.c_str(), F_OK) == 0;
    return o;
}

class Hostile : public ::testing::TestWithParam<hostile_case> {};

TEST_P(Hostile, EndsAsMeant)
{
    const hostile_case& c = GetParam();
    run_folder folder;
    const std::string& dir = folder.dir;
    {
        members m = real_members();
        ASSERT_GT(m.size(), 40u) << "the members of " << ARCHIVE_NAME;
        if (c.damage_members) c.damage_members(m);
        bytes archive = zip_archive(m, c.password, "Velmora Passage data ", true, ARCHIVE_CRC_STORED + 1);
        if (c.damage_archive) {
            c.damage_archive(archive);
            if (c.keep_checksum) repatch(archive);
        }
        fixture_file(dir, ARCHIVE_NAME, archive);
    }
    // A forked child's peak starts from the memory it shares with this process: give back what the
    // damaged copies took before starting the program.
    malloc_trim(0);

    outcome o = run_program(dir, c.plan);
    std::string both = "standard output:\n" + o.out + "standard error:\n" + o.err;
    EXPECT_EQ(o.status, c.status) << both;
    if (c.err) {
        EXPECT_NE(o.err.find(c.err), std::string::npos) << "expected on standard error: " << c.err << "\n" << both;
    } else {
        EXPECT_EQ(o.err.find("Failed"), std::string::npos) << both;
        EXPECT_EQ(o.err.find("Error"), std::string::npos) << both;
    }
    if (c.out) {
        EXPECT_NE(o.out.find(c.out), std::string::npos) << "expected on standard output: " << c.out << "\n" << both;
    }
    EXPECT_EQ(o.shot, c.plays) << both;
    for (const char* report : {"runtime error:", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "SUMMARY: "})
        EXPECT_EQ(o.err.find(report), std::string::npos) << both;
    if (!VELMORA_SANITIZED) {
        EXPECT_LT(o.peak_kb, 64 * 1024) << "peak resident set size in KiB";
    }
    RecordProperty("peak_kb", static_cast<int>(o.peak_kb));
    std::printf("%-40s status %3d  peak %6ld KiB  %s\n", c.name, o.status, o.peak_kb, o.shot ? "played" : "stopped");
}

INSTANTIATE_TEST_SUITE_P(Archive, Hostile, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
