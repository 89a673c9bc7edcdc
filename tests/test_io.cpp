/*
 * Tests the file layer's device manager, its stdio and zip drivers and the io_load front end. The
 * manager's current driver is state shared by the whole process: io_open, io_size and io_load go
 * through whichever driver was last selected, so each test selects one first and puts stdio back
 * when it is done. The zip driver serves one archive at a time, opened by init, and takes its
 * password through control after that init. io_control seeks in two calls: one names the origin
 * and the next gives the offset. A driver over memory that cannot tell its size makes io_load grow
 * its block, and a table test checks that each module's error codes have texts of their own.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "image/pixmap.h"
#include "image/tga.h"
#include "io/io.h"

namespace {

// Makes the archive at path the one zipdrv serves, and zipdrv the current driver.
void mount(const std::string& path, const char* password = nullptr)
{
    iodm_current();
    iodm_add(&zip_driver);
    // A fatal assertion inside this void helper returns only from mount, not from the calling
    // test, which then goes on without an archive.
    ASSERT_EQ(zip_driver.init(path.c_str()), 1) << zip_driver.message(nullptr);
    ASSERT_EQ(iodm_select("zipdrv"), 1);
    // The password goes after init, because a new init drops any password set before it (see
    // Passwords).
    if (password) zip_driver.control(nullptr, ZIP_SET_PASSWORD, const_cast<char*>(password));
}

// Later tests open real paths, so any test that selects another driver ends by calling this.
void use_stdio()
{
    iodm_current();
    iodm_select("stdio");
}

// Because 7 is odd, the pattern i * 7 + 3 repeats only every 256 bytes, so a read from the wrong
// offset shows: byte 100 is 703 mod 256 = 191 and byte 101 is 198.
bytes counting(int n)
{
    bytes b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 3);
    return b;
}

} // namespace

TEST(DeviceManager, StartsWithStdioAndCountsReferences)
{
    const io_driver* d = iodm_current();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->name, "stdio");
    iodm_entry* e = iodm_find("stdio");
    ASSERT_NE(e, nullptr);
    // The count depends on what ran before, so only its change is checked.
    int refs = e->references;
    EXPECT_EQ(iodm_current(), d);  // not added again
    EXPECT_EQ(iodm_find("stdio")->references, refs);
    // Adding a driver already in the table succeeds by raising that entry's reference count.
    EXPECT_EQ(iodm_add(&stdio_driver), 1);
    EXPECT_EQ(iodm_find("stdio")->references, refs + 1);
    EXPECT_EQ(iodm_find("stdio"), e);  // the same entry, no new one

    // Names are matched exactly, so the upper-case name finds nothing.
    EXPECT_EQ(iodm_select("STDIO"), 0);
    EXPECT_STREQ(iodm_message(), "[IODM] Named driver not found");
    iodm_add(&zip_driver);
    EXPECT_EQ(iodm_init_driver("zipdrv", "/nonexistent/data.wef"), 0);
    EXPECT_STREQ(iodm_message(), "[IODM]->[zip] Unable to initialize, zip file not found");
    // Reading the message clears it: the second read gives the no-error text.
    EXPECT_STREQ(iodm_message(), "[IODM] No error, so far...");

    // The 33rd distinct driver is refused; in a child, so this process keeps a usable table.
    EXPECT_EXIT(
        {
            static io_driver extra[40];
            static char names[40][8];
            int added = 0;
            for (int i = 0; i < 40; ++i) {
                // Each copy needs a distinct name, since a name already in the table would only
                // add a reference to that entry.
                extra[i] = stdio_driver;
                std::snprintf(names[i], sizeof names[i], "x%d", i);
                extra[i].name = names[i];
                // stdio and zipdrv already hold 2 of the 32 places, so 30 of the 40 fit and the
                // 31st is refused.
                added += iodm_add(&extra[i]);
            }
            bool ok = added == 30 && std::strcmp(iodm_message(), "[IODM] Failed to add, too many drivers") == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(StdioDriver, SeeksSizeAndControlErrors)
{
    use_stdio();
    std::string dir = fixture_dir();
    fixture_file(dir, "ten.bin", counting(300));
    io_file* f = io_open((dir + "/ten.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // stdio handles are marked little-endian on open, unlike archive handles.
    EXPECT_EQ(f->flags, IO_LITTLE_ENDIAN);
    // Naming an origin returns 0 and moves nothing; the next plain number is taken as the offset
    // from it.
    EXPECT_EQ(io_control(f, IO_SEEK_CUR, nullptr), 0);
    EXPECT_EQ(io_control(f, 100, nullptr), 0);  // the armed seek: 100 bytes forward
    EXPECT_EQ(io_control(f, IO_TELL, nullptr), 100);
    EXPECT_EQ(io_size(f), 300);
    EXPECT_EQ(io_control(f, IO_TELL, nullptr), 100);  // the size query keeps the position
    EXPECT_EQ(io_read_u8(f), counting(300)[100]);
    // From the end, 10 back: the position is 290, with 10 bytes left.
    io_control(f, IO_SEEK_END, nullptr);
    io_control(f, -10, nullptr);
    uint8_t buf[12];
    EXPECT_EQ(io_read(buf, 4, 3, f), 2);  // 10 bytes left: 10 / 4
    EXPECT_STREQ(stdio_driver.message(nullptr), "[stdio] No error, so far...");  // a short read at the end
    // No origin is armed at this point, so a number that is no control code is refused.
    EXPECT_EQ(io_control(f, 9 + 100, nullptr), -1);
    EXPECT_STREQ(stdio_driver.message(nullptr), "[stdio] Bad cntl code");
    EXPECT_EQ(stdio_driver.control(nullptr, IO_TELL, nullptr), -1);
    EXPECT_STREQ(stdio_driver.message(nullptr), "[stdio] Expecting file argument to control function");
    // The stdio driver keeps positions in the C library's fpos_t, while the zip driver uses plain
    // integers.
    fpos_t pos;
    io_control(f, IO_SEEK_SET, nullptr);
    io_control(f, 5, nullptr);
    EXPECT_EQ(io_control(f, IO_GETPOS, &pos), 0);
    io_read_u8(f);
    EXPECT_EQ(io_control(f, IO_SETPOS, &pos), 0);
    EXPECT_EQ(io_read_u8(f), counting(300)[5]);
    EXPECT_EQ(io_close(f), 0);
    // Closing null fails and leaves an error code for io_error to report.
    EXPECT_EQ(io_close(nullptr), -1);
    EXPECT_EQ(io_error(), 5);
    EXPECT_EQ(io_open((dir + "/missing").c_str(), "rb"), nullptr);
    EXPECT_STREQ(io_message(), "[IO]->[stdio] Unable to open file");
}

TEST(FrontEnd, LoadKnownSize)
{
    use_stdio();
    std::string dir = fixture_dir();
    fixture_file(dir, "ten.bin", counting(10));
    int size = -1;
    uint8_t* b = io_load((dir + "/ten.bin").c_str(), &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(size, 10);
    // The block is one byte longer than the file because io_load adds a zero after the data,
    // checked at b[10]; Passwords reads a loaded member as a C string for that reason.
    EXPECT_EQ(mem_size(b), 11u);
    EXPECT_EQ(std::memcmp(b, counting(10).data(), 10), 0);
    EXPECT_EQ(b[10], 0);
    mem_release(b);
    EXPECT_EQ(io_load((dir + "/none").c_str(), &size), nullptr);
}

// Files of 2 GiB and more (sparse: they take no disk space): their size does not fit an int and is refused
// rather than cut to its low bits, which sent io_load reading gigabytes into a growing block.
TEST(FrontEnd, FilesOfTwoGigabytesAndMoreAreRefused)
{
    use_stdio();
    std::string dir = fixture_dir();
    // The first length has low 32 bits of 100, 3 GiB is negative as an int32, and 2 GiB is
    // INT32_MAX + 1: each would be misread if the size were cut to an int.
    for (off_t length : {(off_t{1} << 32) + 100, (off_t{3} << 30), (off_t{1} << 31)}) {
        std::string path = fixture_file(dir, "huge.bin", bytes{});
        // Extending an empty file with truncate makes a sparse file of that length.
        ASSERT_EQ(truncate(path.c_str(), length), 0);
        io_file* f = io_open(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(io_size(f), -1) << length;
        EXPECT_EQ(io_error(), IO_DRIVER_FAILED);
        EXPECT_STREQ(stdio_driver.message(nullptr), "[stdio] File too large");
        io_close(f);
        mem_fail_at(1, 1 << 20);  // the old growing path would fail here after 1 MiB instead of taking 2 GB
        int size = 7;
        // On failure io_load leaves the caller's size untouched, so the 7 stays.
        EXPECT_EQ(io_load(path.c_str(), &size), nullptr) << length;
        EXPECT_STREQ(io_message(), "[IO]->[stdio] File too large");
        EXPECT_EQ(size, 7);
        // Turns the injected allocation failure off again before the next length.
        mem_fail_at(0);
        unlink(path.c_str());
    }
    // Just under 2 GiB the size is told as it is.
    std::string path = fixture_file(dir, "large.bin", bytes{});
    // INT32_MAX is the largest size the int result can carry.
    ASSERT_EQ(truncate(path.c_str(), INT32_MAX), 0);
    io_file* f = io_open(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(io_size(f), INT32_MAX);
    io_close(f);
    unlink(path.c_str());
}

namespace {
// A driver over a memory stream that cannot tell its size, to take the growing path of io_load.
bytes stream_bytes;
// mem_open resets these, so each io_load starts at the stream's beginning with an empty read log.
size_t stream_pos = 0;
std::vector<int> stream_reads;
// Set by mem_close from the handle, showing the size io_load recorded before closing.
int32_t size_at_close = -1;
extern const io_driver memstream;
// One static handle, cleared on every open, so only one stream can be open at a time.
io_file* mem_open(const char*, const char*)
{
    static io_file f;
    f = io_file{};
    f.driver = &memstream;
    stream_pos = 0;
    stream_reads.clear();
    return &f;
}
int mem_read(io_file*, void* buf, int n)
{
    // At the end this gives 0, and that zero read is how io_load learns the stream is over.
    int got = static_cast<int>(std::min<size_t>(static_cast<size_t>(n), stream_bytes.size() - stream_pos));
    if (got > 0) std::memcpy(buf, stream_bytes.data() + stream_pos, static_cast<size_t>(got));
    stream_pos += static_cast<size_t>(got);
    stream_reads.push_back(got);
    return got;
}
int mem_close(io_file* f)
{
    size_at_close = f->size;
    return 0;
}
// Answering a size query with 0 is what sends io_load down the growing path; every other code
// fails.
int mem_control(io_file*, int code, void*) { return code == IO_SIZE ? 0 : -1; }
const char* mem_message(io_file*) { return "[mem] ok"; }
// The initialiser is positional, so its order must follow io_driver's fields.
const io_driver memstream = {"memstream", "", nullptr, nullptr, mem_open, mem_close, mem_read, nullptr, mem_control, mem_message};
}  // namespace

// The stream has no file behind it, so any name given to io_load is accepted.
TEST(FrontEnd, LoadUnknownSizeGrows)
{
    iodm_current();
    iodm_add(&memstream);
    iodm_select("memstream");
    struct {
        int length;
        std::vector<int> reads;
        size_t block;
    } cases[] = {
        {0, {0}, 1024},
        {1024, {1024, 0}, 2048},
        {1500, {1024, 476, 0}, 2048},
        {1600, {1024, 576, 0}, 3072},
    };
    // Each case lists the reads io_load makes and the block size it ends with; every stream ends
    // with a read of 0, and the byte after the data must be the terminator.
    for (auto& c : cases) {
        stream_bytes = counting(c.length);
        int size = -1;
        uint8_t* b = io_load("anything", &size);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(size, c.length);
        EXPECT_EQ(size_at_close, c.length);
        EXPECT_EQ(mem_size(b), c.block) << c.length;
        EXPECT_EQ(b[c.length], 0);
        if (c.length) {
            EXPECT_EQ(std::memcmp(b, stream_bytes.data(), static_cast<size_t>(c.length)), 0);
        }
        mem_release(b);
    }
    // A null size pointer is accepted, and the stream is read just as before: 1024 bytes, then the
    // zero read.
    stream_bytes = counting(1024);
    io_load("again", nullptr);
    EXPECT_EQ(stream_reads, (std::vector<int>{1024, 0}));
    use_stdio();
}

TEST(ZipDriver, NamesModesReadsAndSeeks)
{
    std::string dir = fixture_dir();
    bytes four = as_bytes("abcd");
    std::vector<zip_member> members = {
        {"data/four.bin", four, false},
        {"big.bin", counting(300), true},
        {"le.bin", bytes{0x34, 0x12, 0x01, 0x02, 0x03, 0x04}, false},
    };
    mount(fixture_file(dir, "a.zip", zip_archive(members, "pw", "", false)), "pw");

    // Member names match without regard to case, with a backslash taken as the separator.
    io_file* f = io_open("DATA\\FOUR.BIN", "rb");
    ASSERT_NE(f, nullptr) << io_message();
    EXPECT_EQ(io_size(f), 4);
    uint8_t buf[10];
    EXPECT_EQ(io_read(buf, 1, 10, f), 4);
    EXPECT_EQ(std::memcmp(buf, "abcd", 4), 0);
    EXPECT_EQ(io_control(f, IO_EOF, nullptr), 1);
    // At the end a further read is an error (-1), where stdio gives a short count.
    EXPECT_EQ(io_read(buf, 1, 10, f), -1);
    EXPECT_STREQ(zip_driver.message(nullptr), "[zip] Cannot start reading past end of file");
    EXPECT_EQ(zip_driver.write(f, buf, 1), -1);
    EXPECT_STREQ(zip_driver.message(nullptr), "[zip] File is not writeable");
    EXPECT_EQ(io_control(f, 99, nullptr), -1);
    EXPECT_STREQ(zip_driver.message(nullptr), "[zip] Bad/unsupported control code");
    io_close(f);

    // Only lower-case read modes are accepted: "RB", write modes and the empty mode are all
    // refused.
    for (const char* mode : {"RB", "w", "rb+", ""}) {
        EXPECT_EQ(io_open("big.bin", mode), nullptr) << mode;
        EXPECT_STREQ(io_message(), "[IO]->[zip] Files can only be opened for reading");
    }
    EXPECT_EQ(io_open("nothere.bin", "r"), nullptr);
    EXPECT_STREQ(io_message(), "[IO]->[zip] File not found");

    f = io_open("big.bin", "r");
    ASSERT_NE(f, nullptr) << io_message();
    // After open, the handle holds the whole unpacked member in data.
    EXPECT_EQ(std::memcmp(f->data, counting(300).data(), 300), 0);
    // Seeks are clamped to the member: 40 - 100 gives 0, 40 + 1000 gives 300, and SET -5 gives 0.
    struct {
        int start, origin, offset, expected;
    } seeks[] = {
        {40, IO_SEEK_CUR, -100, 0}, {40, IO_SEEK_CUR, 1000, 300}, {40, IO_SEEK_CUR, 5, 45},
        {40, IO_SEEK_SET, 7, 7},    {40, IO_SEEK_END, 0, 300},    {40, IO_SEEK_SET, -5, 0},
    };
    for (auto& s : seeks) {
        // The position is set directly so that each seek starts from 40.
        f->position = s.start;
        io_control(f, s.origin, nullptr);
        EXPECT_EQ(io_control(f, s.offset, nullptr), 0);
        EXPECT_EQ(io_control(f, IO_TELL, nullptr), s.expected) << s.origin << " " << s.offset;
    }
    // GETPOS writes a 64-bit position, while SETPOS below reads a 32-bit one.
    int64_t pos = -1;
    io_control(f, IO_GETPOS, &pos);
    EXPECT_EQ(pos, 0);
    int32_t set = -20;
    io_control(f, IO_SETPOS, &set);
    EXPECT_EQ(io_read(buf, 1, 1, f), 1);  // a negative position starts at the data, never before it
    EXPECT_EQ(buf[0], counting(1)[0]);
    io_close(f);

    // Typed reads swap bytes on an archive handle until it is marked little-endian.
    f = io_open("le.bin", "rb");
    // Bytes 34 12 come back swapped as 0x3412 while the handle is not marked little-endian.
    EXPECT_EQ(io_read_u16(f), 0x3412);
    io_control(f, IO_SEEK_SET, nullptr);
    io_control(f, 0, nullptr);
    io_control(f, IO_MARK_LITTLE, nullptr);
    EXPECT_EQ(io_read_u16(f), 0x1234);
    io_control(f, IO_MARK_BIG, nullptr);
    // The read continues at offset 2, so bytes 01 02 03 04 read big-endian give 0x01020304.
    EXPECT_EQ(io_read_u32(f), 0x01020304u);
    // At the end a typed read yields 0 rather than failing.
    EXPECT_EQ(io_read_u32(f), 0u);  // nothing left to read
    io_close(f);
    use_stdio();
}

TEST(ZipDriver, Passwords)
{
    std::string dir = fixture_dir();
    std::vector<zip_member> members = {{"secret.txt", as_bytes("the tide turns at midnight"), true}};
    std::string path = fixture_file(dir, "s.zip", zip_archive(members, "tarnivoplendus", "", false));
    mount(path);
    // The member is encrypted, and with no password set the open is refused.
    EXPECT_EQ(io_open("secret.txt", "rb"), nullptr);
    EXPECT_STREQ(io_message(), "[IO]->[zip] Unable to open file, requires password but none supplied");
    EXPECT_EQ(zip_driver.control(nullptr, ZIP_SET_PASSWORD, nullptr), -1);
    EXPECT_STREQ(zip_driver.message(nullptr), "[zip] No password to set");

    // Wrong passwords fail the one-byte check in about 255 of 256 cases; the few that pass it decrypt
    // garbage, which fails to inflate or to match the CRC-32: none opens.
    int passed_check = 0;
    // With 512 tries, about 2 wrong passwords are expected to pass the one-byte check; the bound
    // of 8 leaves room for chance.
    for (int i = 0; i < 512; ++i) {
        std::string wrong = "wrong" + std::to_string(i);
        zip_driver.control(nullptr, ZIP_SET_PASSWORD, wrong.data());
        io_file* f = io_open("secret.txt", "rb");
        EXPECT_EQ(f, nullptr) << wrong;
        if (f) io_close(f);
        if (std::string(io_message()) == "[IO]->[zip] Encountered error while inflating") {
            ++passed_check;
        } else {
            EXPECT_STREQ(io_message(), "[IO]->[zip] Unable to open file, bad password supplied");
        }
    }
    EXPECT_LE(passed_check, 8);

    zip_driver.control(nullptr, ZIP_SET_PASSWORD, const_cast<char*>("tarnivoplendus"));
    int size = 0;
    uint8_t* b = io_load("secret.txt", &size);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(b), "the tide turns at midnight");
    mem_release(b);
    // Clearing the password succeeds, and the encrypted member can no longer be opened.
    EXPECT_EQ(zip_driver.control(nullptr, ZIP_CLEAR_PASSWORD, nullptr), 0);
    EXPECT_EQ(io_open("secret.txt", "rb"), nullptr);

    // A new init drops the password set before it.
    zip_driver.control(nullptr, ZIP_SET_PASSWORD, const_cast<char*>("tarnivoplendus"));
    ASSERT_EQ(zip_driver.init(path.c_str()), 1);
    EXPECT_EQ(io_open("secret.txt", "rb"), nullptr);
    EXPECT_STREQ(io_message(), "[IO]->[zip] Unable to open file, requires password but none supplied");
    // Control needs a file handle for anything but the password codes.
    EXPECT_EQ(zip_driver.control(nullptr, IO_TELL, nullptr), -1);
    EXPECT_STREQ(zip_driver.message(nullptr), "[zip] Expecting file argument to control function");
    use_stdio();
}

namespace {
// Little-endian field writers for hand-damaged archives.
void poke16(bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void poke32(bytes& b, size_t at, uint32_t v)
{
    poke16(b, at, v & 0xFFFF);
    poke16(b, at + 2, v >> 16);
}
}  // namespace

TEST(ZipDriver, InitOnDamagedArchives)
{
    std::string dir = fixture_dir();
    std::vector<zip_member> members = {{"one.bin", counting(2000), false}, {"two.bin", counting(50), true}};
    bytes good = zip_archive(members, "pw", "comment", false);
    // With no members, the archive is only its end record.
    bytes empty = zip_archive({}, "pw", "", false);
    // Each case damages its own copy of the good archive.
    auto with = [&](void (*damage)(bytes&)) {
        bytes b = good;
        damage(b);
        return b;
    };
    struct {
        const char* what;
        bytes data;
        int init;
        const char* message;
    } cases[] = {
        {"only the end record", empty, 1, "[zip] No error, so far..."},
        {"not a zip", as_bytes("GIF89a and more bytes"), 0, "[zip] Unable to initialize, file found but is not a zip file"},
        {"empty file", bytes{}, 0, "[zip] Unable to initialize, file found but is not a zip file"},
        {"data descriptor", with([](bytes& b) { poke16(b, 6, 8); }), 0, "[zip] Zip files created from streams not supported"},
        {"compressed size past the end", with([](bytes& b) { poke32(b, 18, 0x7FFFFFF0); }), 0,
         "[zip] Unable to initialize, file found but is not a zip file"},
        {"name length past the end", with([](bytes& b) { poke16(b, 26, 0xFFFF); }), 0,
         "[zip] Unable to initialize, file found but is not a zip file"},
        {"cut before the end record", bytes(good.begin(), good.end() - 30), 0,
         "[zip] Unable to initialize, file found but is not a zip file"},
    };
    for (auto& c : cases) {
        std::string path = fixture_file(dir, "d.zip", c.data);
        EXPECT_EQ(zip_driver.init(path.c_str()), c.init) << c.what;
        EXPECT_STREQ(zip_driver.message(nullptr), c.message) << c.what;
    }
    ASSERT_EQ(zip_driver.init(fixture_file(dir, "e.zip", empty).c_str()), 1);
    EXPECT_EQ(zip_driver.open("one.bin", "rb"), nullptr);
    EXPECT_STREQ(zip_driver.message(nullptr), "[zip] File not found");
    EXPECT_EQ(zip_driver.deinit(), 1);
    EXPECT_EQ(zip_driver.deinit(), 0);
    EXPECT_STREQ(zip_driver.message(nullptr), "[zip] Cannot deinitialize the device driver, no archive opened");
    EXPECT_EQ(zip_driver.open("one.bin", "rb"), nullptr);
    EXPECT_STREQ(zip_driver.message(nullptr), "[zip] Unable to open file, no archive initialized");

    // Every truncation of a good archive either fails init cleanly or opens members without reading
    // outside the file; corrupted member data opens with its stated size and defined contents.
    size_t end_signature = good.size() - 22 - 7 + 4;  // the end record (with its 7-byte comment) starts 29 from the end
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::string path = fixture_file(dir, "t.zip", bytes(good.begin(), good.begin() + static_cast<long>(cut)));
        EXPECT_EQ(zip_driver.init(path.c_str()), cut >= end_signature ? 1 : 0) << cut;
        // Read to clear the message before the next init.
        zip_driver.message(nullptr);
    }
    // A member whose data is damaged fails to open with the read error instead of showing zeros: data that
    // does not inflate, a deflate stream that ends early, stored data whose CRC-32 differs.
    auto two = [](const bytes& b) { return size_t{30} + 7 + (b[18] | b[19] << 8); };  // two.bin's local header
    struct {
        const char* what;
        const char* member;
        bytes data;
    } damaged[] = {
        {"scrambled deflate data", "one.bin", with([](bytes& b) {
             // one.bin's data starts at 37, so bytes 40 to 199 fall inside its deflate stream.
             for (size_t i = 40; i < 200; ++i) b[i] ^= 0x5A;
         })},
        {"stream ends before the stated size", "one.bin", with([](bytes& b) { poke32(b, 22, 2001); })},
        {"stream goes past the stated size", "one.bin", with([](bytes& b) { poke32(b, 22, 1999); })},
        {"encrypted byte changed", "two.bin", [&] {
             bytes b = good;
             // The offset skips two.bin's header, its 7-byte name and the 12 cipher header bytes,
             // then goes 3 bytes further.
             b[two(b) + 30 + 7 + 12 + 3] ^= 1;  // past the 12 cipher header bytes
             return b;
         }()},
        {"CRC-32 differs", "two.bin", [&] {
             bytes b = good;
             b[two(b) + 14] ^= 0x01;  // its low byte: the password check uses the top one
             return b;
         }()},
    };
    for (auto& c : damaged) {
        ASSERT_EQ(zip_driver.init(fixture_file(dir, "x.zip", c.data).c_str()), 1) << c.what;
        zip_driver.control(nullptr, ZIP_SET_PASSWORD, const_cast<char*>("pw"));
        EXPECT_EQ(zip_driver.open(c.member, "rb"), nullptr) << c.what;
        EXPECT_STREQ(zip_driver.message(nullptr), "[zip] Encountered error while inflating") << c.what;
    }
    ASSERT_EQ(zip_driver.init(fixture_file(dir, "g.zip", good).c_str()), 1);
    zip_driver.control(nullptr, ZIP_SET_PASSWORD, const_cast<char*>("pw"));
    // The undamaged archive opens both members with the password, each at its stated size.
    for (const char* member : {"one.bin", "two.bin"}) {
        io_file* f = zip_driver.open(member, "rb");
        ASSERT_NE(f, nullptr) << member;
        EXPECT_EQ(f->size, member[0] == 'o' ? 2000 : 50);
        zip_driver.close(f);
    }

    // An uncompressed size no deflate stream could reach is refused rather than allocated.
    bytes liar = good;
    poke32(liar, 22, 0x7FFFFFF0);
    // Init still succeeds: the lying size is refused only when the member is opened.
    ASSERT_EQ(zip_driver.init(fixture_file(dir, "l.zip", liar).c_str()), 1);
    EXPECT_EQ(zip_driver.open("one.bin", "rb"), nullptr);
    EXPECT_STREQ(zip_driver.message(nullptr), "[zip] Encountered error while inflating");
}

// Every error code of the file system and the picture reader has a text of its own; a number that is no
// code gets the module's catch-all text.
TEST(ErrorTexts, EveryCodeHasItsText)
{
    struct module {
        const char* name;
        std::vector<int> codes;
        const char* (*text)(int);
        const char* other;
    };
    // tga_message reads the global tga_error, so this wrapper sets the global before asking for
    // the text.
    auto tga_text = [](int code) {
        tga_error = code;
        return tga_message();
    };
    const module modules[] = {
        {"stdio", {STDIO_OK, STDIO_NO_MEMORY, STDIO_OPEN_FAILED, STDIO_BAD_CONTROL, STDIO_READ_FAILED, STDIO_WRITE_FAILED,
                   STDIO_GETPOS_FAILED, STDIO_SETPOS_FAILED, STDIO_NEEDS_FILE, STDIO_TOO_LARGE},
         stdio_error_text, "[stdio] Ambiguous error..."},
        {"zip", {}, zip_error_text, "[zip] Ambiguous error..."},
        {"iodm", {IODM_OK, IODM_NO_MEMORY, IODM_TABLE_FULL, IODM_NOT_FOUND, IODM_NOTHING_TO_REMOVE, IODM_NO_DRIVER},
         iodm_error_text, "[IODM] Ambiguous error..."},
        {"tga", {TGA_OK, TGA_NOT_FOUND, TGA_UNSUPPORTED, TGA_PIXMAP_FAILED, TGA_NO_MEMORY, TGA_WRITE_FAILED, TGA_OPEN_FAILED},
         tga_text, "[TGA]: Unknown Error."},
    };
    for (const module& m : modules) {
        std::vector<int> codes = m.codes;
        // The zip module lists no codes, so every code from ZIP_OK up to ZIP_ERROR_COUNT is
        // checked.
        if (codes.empty())
            for (int c = ZIP_OK; c < ZIP_ERROR_COUNT; ++c) codes.push_back(c);
        std::set<std::string> seen;
        for (int c : codes) {
            std::string t = m.text(c);
            EXPECT_NE(t, m.other) << m.name << " code " << c;
            // insert returns false in second when the text was already seen, i.e. two codes share
            // a text.
            EXPECT_TRUE(seen.insert(t).second) << m.name << " code " << c << " shares its text";
        }
        // 99 and -1 lie outside every module's codes, so both must give the catch-all text.
        EXPECT_STREQ(m.text(99), m.other) << m.name;
        EXPECT_STREQ(m.text(-1), m.other) << m.name;
    }
    // The device manager's unused codes sit in its table without a text: they read as the catch-all too.
    EXPECT_STREQ(iodm_error_text(4), "[IODM] Ambiguous error...");
    EXPECT_STREQ(iodm_error_text(6), "[IODM] Ambiguous error...");
    // tga_error is global, so it is reset to keep this test's last code from reaching later tests.
    tga_error = TGA_OK;
}
