// The plain-file driver over the standard library's buffered streams.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "common/error_text.h"
#include "common/memory.h"
#include "io/io.h"

namespace {

// Indexed by stdio_error_code, so the order must follow that enum.
constexpr const char* stdio_texts[] = {
    "[stdio] No error, so far...", "[stdio] Unable to allocate memory", "[stdio] Unable to open file",
    "[stdio] Bad cntl code", "[stdio] Error reading file", "[stdio] Error writing file",
    "[stdio] Error getting position", "[stdio] Error setting position",
    "[stdio] Expecting file argument to control function", "[stdio] File too large",
};
static_assert(std::size(stdio_texts) == STDIO_ERROR_COUNT, "every error code has its text");
constexpr const char* stdio_other = "[stdio] Ambiguous error...";  // for a number that is no code
// One code is shared by every stdio handle; any failing call overwrites it, and std_message reads
// and resets it.
int error_code = STDIO_OK;

// Initialisation and shutdown have nothing to do and always report success.
int std_init(const char*) { return 1; }
int std_deinit() { return 1; }

io_file* std_open(const char* name, const char* mode)
{
    io_file* f = static_cast<io_file*>(mem_get(sizeof(io_file)));
    if (!f) {
        error_code = STDIO_NO_MEMORY;
        return nullptr;
    }
    // Zeroing leaves seek_origin at 0, so a new handle has no seek armed.
    std::memset(f, 0, sizeof *f);
    f->stream = std::fopen(name, mode);
    if (!f->stream) {
        error_code = STDIO_OPEN_FAILED;
        mem_release(f);
        return nullptr;
    }
    // Unlike archive handles, stdio handles start marked little-endian.
    f->flags = IO_LITTLE_ENDIAN;
    f->driver = &stdio_driver;
    return f;
}

int std_close(io_file* f)
{
    std::fclose(f->stream);
    mem_release(f);
    return 0;
}

int std_read(io_file* f, void* buffer, int count)
{
    if (count <= 0) return 0;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(count), f->stream);
    // A short read that stopped at end of file is not an error; either way the count actually read
    // is returned, never -1.
    if (got < static_cast<size_t>(count) && !std::feof(f->stream)) error_code = STDIO_READ_FAILED;
    return static_cast<int>(got);
}

int std_write(io_file* f, const void* buffer, int count)
{
    if (count <= 0) return 0;
    size_t put = std::fwrite(buffer, 1, static_cast<size_t>(count), f->stream);
    // A short write counts as an error only when the stream's error flag is set.
    if (put < static_cast<size_t>(count) && std::ferror(f->stream)) error_code = STDIO_WRITE_FAILED;
    return static_cast<int>(put);
}

int std_control(io_file* f, int code, void* argument)
{
    if (!f) {
        error_code = STDIO_NEEDS_FILE;
        return -1;
    }
    // A seek takes two calls. For example, IO_SEEK_CUR first, then a call whose code is -4, moves
    // back four bytes. Any int can serve as the offset, even one equal to a control code.
    if (f->seek_origin) {
        // An armed seek: this call's code is the offset.
        int origin = f->seek_origin == IO_SEEK_SET ? SEEK_SET : f->seek_origin == IO_SEEK_CUR ? SEEK_CUR : SEEK_END;
        f->seek_origin = 0;
        // A failed fseek returns -1 without setting error_code.
        return std::fseek(f->stream, code, origin) == 0 ? 0 : -1;
    }
    switch (code) {
    case IO_EOF: return std::feof(f->stream) ? 1 : 0;
    case IO_TELL: {
        long here = std::ftell(f->stream);
        // A failed ftell gives -1, which passes through unchanged.
        if (here > INT32_MAX) {
            error_code = STDIO_TOO_LARGE;
            return -1;
        }
        return static_cast<int>(here);
    }
    case IO_GETPOS:
        if (std::fgetpos(f->stream, static_cast<fpos_t*>(argument)) != 0) {
            error_code = STDIO_GETPOS_FAILED;
            return -1;
        }
        return 0;
    case IO_SETPOS:
        if (std::fsetpos(f->stream, static_cast<const fpos_t*>(argument)) != 0) {
            error_code = STDIO_SETPOS_FAILED;
            return -1;
        }
        return 0;
    case IO_SIZE: {
        // A stream that cannot seek has no size to tell: 0. A size an int does not hold is refused
        // rather than cut to its low bits.
        long here = std::ftell(f->stream);
        // An unseekable stream reports size 0; io_load then reads it in growing steps.
        if (here < 0 || std::fseek(f->stream, 0, SEEK_END) != 0) return 0;
        long size = std::ftell(f->stream);
        // Restoring the position keeps a size query from moving later reads.
        std::fseek(f->stream, here, SEEK_SET);
        // With a 64-bit long, a 3 GiB file lands here: the result is -1 with STDIO_TOO_LARGE, not
        // a wrapped size.
        if (size > INT32_MAX) {
            error_code = STDIO_TOO_LARGE;
            return -1;
        }
        return static_cast<int>(size);
    }
    case IO_SEEK_SET:
    case IO_SEEK_CUR:
    // Arms the seek for the next control call on this handle.
    case IO_SEEK_END: f->seek_origin = code; return 0;
    default: error_code = STDIO_BAD_CONTROL; return -1;
    }
}

// Returns the text of the last error and resets the shared code to STDIO_OK.
const char* std_message(io_file*) { return take_error_text(stdio_texts, STDIO_ERROR_COUNT, error_code, stdio_other); }

} // namespace

const char* stdio_error_text(int code) { return error_text(stdio_texts, STDIO_ERROR_COUNT, code, stdio_other); }

// iodm_current registers this table on its first call and selects it as "stdio".
const io_driver stdio_driver = {
    .name = "stdio",
    .description = "Stdio device driver / v1.0.4 / the Velmora Passage team",
    .init = std_init,
    .deinit = std_deinit,
    .open = std_open,
    .close = std_close,
    .read = std_read,
    .write = std_write,
    .control = std_control,
    .message = std_message,
};
