// The archive driver: the input is mounted as the archive (with the show's password); every member named in
// its central directory is opened, read, sought and loaded whole.
#include <cstring>
#include <vector>

#include "common/constants.h"
#include "fuzz_input.h"
#include "common/memory.h"

namespace {

// The names of the central directory's entries, read leniently from the input: only to know what to open.
std::vector<std::string> member_names(const uint8_t* data, size_t size)
{
    std::vector<std::string> names;
    for (size_t i = 0; i + 46 <= size && names.size() < 64; ++i) {
        if (std::memcmp(data + i, "PK\1\2", 4) != 0) continue;
        size_t n = data[i + 28] | data[i + 29] << 8;
        if (i + 46 + n <= size) names.emplace_back(reinterpret_cast<const char*>(data + i + 46), n);
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz_input_file(data, size);
    iodm_add(&zip_driver);
    if (!zip_driver.init(path)) {
        zip_driver.message(nullptr);
        return 0;
    }
    zip_driver.control(nullptr, ZIP_SET_PASSWORD, const_cast<char*>(ARCHIVE_PASSWORD));
    iodm_select("zipdrv");
    for (const std::string& name : member_names(data, size)) {
        io_file* f = io_open(name.c_str(), "rb");
        if (!f) continue;
        uint8_t buffer[64];
        io_read(buffer, 1, sizeof buffer, f);
        io_control(f, IO_SEEK_SET, nullptr);
        io_control(f, 3, nullptr);
        io_read_u32(f);
        io_control(f, IO_SEEK_END, nullptr);
        io_control(f, 0, nullptr);
        io_read(buffer, 1, 1, f);
        io_control(f, IO_SEEK_CUR, nullptr);
        io_control(f, -5, nullptr);
        io_read_u16(f);
        io_size(f);
        io_close(f);
        int n = 0;
        uint8_t* whole = io_load(name.c_str(), &n);
        if (whole) mem_release(whole);
    }
    zip_driver.deinit();
    iodm_select("stdio");
    return 0;
}
