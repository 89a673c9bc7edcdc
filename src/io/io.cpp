// The file access front end: opens files with the current driver and serves each handle with its own.
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/memory.h"
#include "io/io.h"

namespace {

int error_code = IO_OK;
char message[256];
constexpr uint32_t host_little_endian = 1;

// Reads n bytes for a typed read; missing bytes read as 0. Reverses them unless the file is little-endian.
void read_typed(io_file* f, uint8_t* bytes, int n)
{
    std::memset(bytes, 0, static_cast<size_t>(n));
    f->driver->read(f, bytes, n);
    if (((f->flags & IO_LITTLE_ENDIAN) ? 1u : 0u) != host_little_endian)
        for (int i = 0; i < n / 2; ++i) std::swap(bytes[i], bytes[n - 1 - i]);
}

} // namespace

io_file* io_open(const char* name, const char* mode)
{
    const io_driver* d = iodm_current();
    if (!d) {
        std::snprintf(message, sizeof message, "[IO]->%s", iodm_message());
        error_code = IO_OPEN_FAILED;
        return nullptr;
    }
    io_file* f = d->open(name, mode);
    if (!f) {
        std::snprintf(message, sizeof message, "[IO]->%s", d->message(nullptr));
        error_code = IO_OPEN_FAILED;
    }
    return f;
}

int io_close(io_file* f)
{
    if (!f) {
        error_code = IO_NULL_HANDLE;
        return -1;
    }
    if (f->driver->close(f) == -1) {
        error_code = IO_DRIVER_FAILED;
        return -1;
    }
    return 0;
}

int io_read(void* buffer, int size, int count, io_file* f)
{
    // An element size of 0 (or less) reads nothing rather than dividing by it.
    if (size <= 0 || count <= 0) return 0;
    int64_t bytes = static_cast<int64_t>(size) * count;
    if (bytes > INT32_MAX) bytes = INT32_MAX - INT32_MAX % size;
    return f->driver->read(f, buffer, static_cast<int>(bytes)) / size;
}

uint8_t io_read_u8(io_file* f)
{
    uint8_t b = 0;
    f->driver->read(f, &b, 1);
    return b;
}

uint16_t io_read_u16(io_file* f)
{
    uint8_t b[2];
    read_typed(f, b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t io_read_u32(io_file* f)
{
    uint8_t b[4];
    read_typed(f, b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

float io_read_f32(io_file* f)
{
    uint32_t v = io_read_u32(f);
    float x;
    std::memcpy(&x, &v, 4);
    return x;
}

int io_size(io_file* f)
{
    if (!f) {
        error_code = IO_NULL_HANDLE;
        return -1;
    }
    int s = f->driver->control(f, IO_SIZE, nullptr);
    if (s == -1) error_code = IO_DRIVER_FAILED;
    return s;
}

int io_control(io_file* f, int code, void* argument)
{
    if (!f) {
        error_code = IO_NULL_HANDLE;
        return -1;
    }
    if (code == IO_MARK_LITTLE) {
        f->flags = (f->flags | IO_LITTLE_ENDIAN) & ~IO_BIG_ENDIAN;
        return 0;
    }
    if (code == IO_MARK_BIG) {
        f->flags = (f->flags | IO_BIG_ENDIAN) & ~IO_LITTLE_ENDIAN;
        return 0;
    }
    int r = f->driver->control(f, code, argument);
    if (r == -1) error_code = IO_DRIVER_FAILED;
    return r;
}

uint8_t* io_load(const char* name, int* size_out)
{
    io_file* f = io_open(name, "rb");
    if (!f) return nullptr;
    int s = io_size(f);
    if (s < 0) {
        // The driver cannot give the size (a file of 2 GiB or more): nothing is read.
        std::snprintf(message, sizeof message, "[IO]->%s", f->driver->message(f));
        io_close(f);
        error_code = IO_DRIVER_FAILED;
        return nullptr;
    }
    if (s >= 1) {
        if (size_out) *size_out = s;
        uint8_t* block = static_cast<uint8_t*>(mem_get(static_cast<size_t>(s) + 1));
        if (!block) {
            error_code = IO_NO_MEMORY;
            io_close(f);
            return nullptr;
        }
        int got = io_read(block, 1, s, f);
        if (got < 0) {
            mem_release(block);
            io_close(f);
            return nullptr;
        }
        // A file that ends before its stated size: the rest of the block reads as zeros.
        if (got < s) std::memset(block + got, 0, static_cast<size_t>(s - got));
        block[s] = 0;
        io_close(f);
        return block;
    }

    // Size unknown: read in growing steps until the driver has nothing more.
    int capacity = 1024, total = 0;
    uint8_t* block = static_cast<uint8_t*>(mem_get(static_cast<size_t>(capacity)));
    if (!block) {
        error_code = IO_NO_MEMORY;
        io_close(f);
        return nullptr;
    }
    for (;;) {
        // The total must stay a size an int holds; a stream longer than that is refused.
        if (capacity > INT32_MAX - 1024) {
            error_code = IO_NO_MEMORY;
            mem_release(block);
            io_close(f);
            return nullptr;
        }
        if (total + 512 > capacity) {
            uint8_t* grown = static_cast<uint8_t*>(mem_resize(block, static_cast<size_t>(capacity) + 1024));
            if (!grown) {
                error_code = IO_NO_MEMORY;
                mem_release(block);
                io_close(f);
                return nullptr;
            }
            block = grown;
            capacity += 1024;
        }
        int got = f->driver->read(f, block + total, capacity - total);
        if (got <= 0) break;
        total += got;
    }
    block[total] = 0;  // there is always room: the last read had at least 512 bytes of space and got none
    f->size = total;
    if (size_out) *size_out = total;
    io_close(f);
    return block;
}

int io_error() { return error_code; }
const char* io_message() { return message; }
