// The virtual file system: I/O drivers behind a device manager, and the front end every loader uses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct io_driver;

// A file opened by a driver; the front end dispatches every call on it to the driver that opened it.
struct io_file {
    intptr_t word0;          // 0
    FILE* stream;            // stdio: the standard library stream
    uint8_t* data;           // zipdrv: the member's decompressed data
    intptr_t word3;          // 0
    int32_t seek_origin;     // 0, or the control code (6, 7, 8) of a seek armed for the next control call
    int32_t position;        // zipdrv: read position in bytes
    int32_t size;            // data size where known; io_load stores what it read when the size was unknown
    uint32_t flags;          // IO_LITTLE_ENDIAN, IO_BIG_ENDIAN, driver bits
    const io_driver* driver; // serves this handle
};
enum : uint32_t { IO_LITTLE_ENDIAN = 0x20, IO_BIG_ENDIAN = 0x40 };

// Control codes shared by the drivers.
enum {
    IO_EOF = 1, IO_TELL = 2, IO_GETPOS = 3, IO_SETPOS = 4, IO_SIZE = 5,
    IO_SEEK_SET = 6, IO_SEEK_CUR = 7, IO_SEEK_END = 8,  // arm a seek: the next control call's code is the offset
    IO_MARK_LITTLE = 9, IO_MARK_BIG = 10,               // handled by the front end
    ZIP_SET_PASSWORD = 0x10000, ZIP_CLEAR_PASSWORD = 0x10001,
};

struct io_driver {
    const char* name;
    const char* description;
    int (*init)(const char* argument);                       // nonzero on success
    int (*deinit)();
    io_file* (*open)(const char* name, const char* mode);    // null on failure
    int (*close)(io_file* f);                                // 0, or -1 on failure
    int (*read)(io_file* f, void* buffer, int count);        // bytes read, -1 on failure
    int (*write)(io_file* f, const void* buffer, int count); // bytes written, -1 on failure
    int (*control)(io_file* f, int code, void* argument);    // -1 on failure
    const char* (*message)(io_file* f);                      // the last error's text; resets the code
};

extern const io_driver stdio_driver;
extern const io_driver zip_driver;

// Error codes of the drivers, each with its text in the driver's message table.
enum stdio_error_code {
    STDIO_OK, STDIO_NO_MEMORY, STDIO_OPEN_FAILED, STDIO_BAD_CONTROL, STDIO_READ_FAILED, STDIO_WRITE_FAILED,
    STDIO_GETPOS_FAILED, STDIO_SETPOS_FAILED, STDIO_NEEDS_FILE, STDIO_TOO_LARGE, STDIO_ERROR_COUNT
};
enum zip_error_code {
    ZIP_OK, ZIP_NO_MEMORY, ZIP_ARCHIVE_NOT_FOUND, ZIP_NOT_AN_ARCHIVE, ZIP_STREAMED, ZIP_MEMBER_NOT_FOUND, ZIP_INFLATE_INIT_FAILED,
    ZIP_INFLATE_FAILED, ZIP_BAD_FILE, ZIP_PAST_END, ZIP_NOT_OPENED, ZIP_NEEDS_PASSWORD, ZIP_BAD_PASSWORD,
    ZIP_BAD_CONTROL, ZIP_NO_ARCHIVE, ZIP_NO_PASSWORD, ZIP_READ_ONLY, ZIP_NOT_WRITABLE, ZIP_NEEDS_FILE, ZIP_ERROR_COUNT
};
// The fixed text of a driver's error code, as its message operation gives it ("... Ambiguous error..." for
// a number that is not a code).
const char* stdio_error_text(int code);
const char* zip_error_text(int code);

// ---- device manager ----
// The table entry of the first driver named exactly name; null (code 3) when none.
struct iodm_entry {
    int references;
    const io_driver* driver;
};
iodm_entry* iodm_find(const char* name);
// Registers a driver, or counts one more reference to a driver of the same name; 0 (code 2) when 32 are in.
int iodm_add(const io_driver* driver);
// Makes the named driver current; 0 (code 3) when not found.
int iodm_select(const char* name);
// Calls the named driver's init; 0 with code 3 (unknown) or 5 (the driver's message kept) on failure.
int iodm_init_driver(const char* name, const char* argument);
// The current driver; the first call registers and selects stdio. Null (code 8) when none is selected.
const io_driver* iodm_current();
// The text of the device manager's last error; resets it.
const char* iodm_message();
// The device manager's error codes; 4 and 6 are not used.
enum iodm_error_code {
    IODM_OK = 0, IODM_NO_MEMORY = 1, IODM_TABLE_FULL = 2, IODM_NOT_FOUND = 3, IODM_DRIVER_FAILED = 5,
    IODM_NOTHING_TO_REMOVE = 7, IODM_NO_DRIVER = 8, IODM_ERROR_END
};
// The fixed text of a device-manager error code (a driver's failure is told in the driver's words instead).
const char* iodm_error_text(int code);

// ---- front end ----
// Opens name with the current driver; null on failure (io_message() tells why).
io_file* io_open(const char* name, const char* mode);
// Closes a file: 0, or -1.
int io_close(io_file* f);
// Reads count elements of size bytes; returns the bytes read divided by size (negative on a failed read).
int io_read(void* buffer, int size, int count, io_file* f);
// Typed reads, converted to the host's byte order unless the file is marked little-endian; 0 when nothing was read.
uint8_t io_read_u8(io_file* f);
uint16_t io_read_u16(io_file* f);
uint32_t io_read_u32(io_file* f);
float io_read_f32(io_file* f);
// The file's size in bytes; 0 when the driver cannot tell it (a stream); -1 on failure, also for a file of
// 2 GiB or more, whose size an int does not hold.
int io_size(io_file* f);
// IO_MARK_LITTLE / IO_MARK_BIG set the file's byte order; other codes go to the driver.
int io_control(io_file* f, int code, void* argument);
// Reads a whole file into a block from mem_get followed by a zero byte; size_out gets the byte count.
// The caller releases the block with mem_release. Null on failure, and for a file whose size fails (one
// of 2 GiB or more) or a stream that runs past 2 GiB.
uint8_t* io_load(const char* name, int* size_out);
// The front end's last error code and the text of the last failed open ("[IO]->..."; no table: the text
// is the driver's or the device manager's).
enum io_error_code { IO_OK = 0, IO_NO_MEMORY = 3, IO_NULL_HANDLE = 5, IO_DRIVER_FAILED = 6, IO_OPEN_FAILED = 8 };
int io_error();
const char* io_message();
