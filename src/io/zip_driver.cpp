// The archive driver: indexes one ZIP file at init; open finds a member, decrypts it (traditional PKWARE
// cipher) and inflates it into memory, where reads and seeks then work.
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "common/error_text.h"
#include "common/memory.h"
#include "io/io.h"
#include "io/pkcipher.h"

namespace {

constexpr uint32_t sig_local = 0x04034B50, sig_central = 0x02014B50, sig_end = 0x06054B50;
// The largest member unpacked, in bytes: the show's members are all below 1 MiB.
constexpr uint32_t MEMBER_LIMIT = 8u << 20;

struct local_entry {
    uint32_t signature;
    uint16_t version, flags, method, time, date;
    uint32_t crc, compressed, uncompressed;
    uint16_t name_length, extra_length;
    char* name;
    long data_offset;
};

struct central_entry {
    uint32_t signature;
    uint16_t made_by, version, flags, method, time, date;
    uint32_t crc, compressed, uncompressed;
    uint16_t name_length, extra_length, comment_length, disk, internal;
    uint32_t external, local_offset;
    char* name;
};

struct archive {
    int local_count;
    int central_count;
    local_entry** locals;
    central_entry** centrals;
    FILE* stream;
};

archive* open_archive = nullptr;
char* password = nullptr;
pk_keys keys;
constexpr const char* zip_texts[] = {
    "[zip] No error, so far...",
    "[zip] Unable to allocate memory",
    "[zip] Unable to initialize, zip file not found",
    "[zip] Unable to initialize, file found but is not a zip file",
    "[zip] Zip files created from streams not supported",
    "[zip] File not found",
    "[zip] Inflate initialization failed",
    "[zip] Encountered error while inflating",
    "[zip] Bad file argument",
    "[zip] Cannot start reading past end of file",
    "[zip] Cannot deinitialize the device driver, no archive opened",
    "[zip] Unable to open file, requires password but none supplied",
    "[zip] Unable to open file, bad password supplied",
    "[zip] Bad/unsupported control code",
    "[zip] Unable to open file, no archive initialized",
    "[zip] No password to set",
    "[zip] Files can only be opened for reading",
    "[zip] File is not writeable",
    "[zip] Expecting file argument to control function",
};
static_assert(std::size(zip_texts) == ZIP_ERROR_COUNT, "every error code has its text");
constexpr const char* zip_other = "[zip] Ambiguous error...";  // for a number that is no code
int error_code = ZIP_OK;

// Little-endian readers over the archive stream; false when the file ends first.
bool get(FILE* s, uint16_t& v)
{
    uint8_t b[2];
    if (std::fread(b, 1, 2, s) != 2) return false;
    v = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}
bool get(FILE* s, uint32_t& v)
{
    uint8_t b[4];
    if (std::fread(b, 1, 4, s) != 4) return false;
    v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

void release_archive(archive* a)
{
    for (int i = 0; i < a->local_count; ++i) {
        mem_release(a->locals[i]->name);
        mem_release(a->locals[i]);
    }
    for (int i = 0; i < a->central_count; ++i) {
        mem_release(a->centrals[i]->name);
        mem_release(a->centrals[i]);
    }
    if (a->locals) mem_release(a->locals);
    if (a->centrals) mem_release(a->centrals);
    if (a->stream) std::fclose(a->stream);
    mem_release(a);
}

// Reads a stored name of n bytes into a new zero-terminated block; null when memory or the file runs out.
char* read_name(FILE* s, uint16_t n, bool& memory)
{
    char* name = static_cast<char*>(mem_get(static_cast<size_t>(n) + 1));
    memory = name != nullptr;
    if (!name) return nullptr;
    if (std::fread(name, 1, n, s) != n) {
        mem_release(name);
        return nullptr;
    }
    name[n] = 0;
    return name;
}

template <typename T>
bool append(T**& list, int& count, T* item)
{
    T** grown = static_cast<T**>(mem_resize(list, sizeof(T*) * (static_cast<size_t>(count) + 1)));
    if (!grown) return false;
    list = grown;
    list[count++] = item;
    return true;
}

// Copies an entry read from the file into a block of its own at the end of the list: 0, or code 1 (with
// the entry's name released) when memory runs out.
template <typename T>
int keep(T**& list, int& count, const T& e)
{
    T* entry = static_cast<T*>(mem_get(sizeof(T)));
    if (!entry || !append(list, count, entry)) {
        if (entry) mem_release(entry);
        mem_release(e.name);
        return ZIP_NO_MEMORY;
    }
    *entry = e;
    return 0;
}

// Reads one local header after its signature; 0 on success, else the error code.
int read_local(archive* a, long file_length)
{
    FILE* s = a->stream;
    local_entry e{};
    e.signature = sig_local;
    if (!get(s, e.version) || !get(s, e.flags) || !get(s, e.method) || !get(s, e.time) || !get(s, e.date) ||
        !get(s, e.crc) || !get(s, e.compressed) || !get(s, e.uncompressed) || !get(s, e.name_length) ||
        !get(s, e.extra_length))
        return ZIP_NOT_AN_ARCHIVE;
    if (e.flags & 8) return ZIP_STREAMED;
    bool memory = true;
    e.name = read_name(s, e.name_length, memory);
    if (!e.name) return memory ? 3 : 1;
    if (std::fseek(s, e.extra_length, SEEK_CUR) != 0) {
        mem_release(e.name);
        return ZIP_NOT_AN_ARCHIVE;
    }
    e.data_offset = std::ftell(s);
    // A member whose data would run past the end of the file is a damaged archive.
    if (e.data_offset < 0 || e.data_offset + static_cast<long>(e.compressed) > file_length ||
        std::fseek(s, static_cast<long>(e.compressed), SEEK_CUR) != 0) {
        mem_release(e.name);
        return ZIP_NOT_AN_ARCHIVE;
    }
    return keep(a->locals, a->local_count, e);
}

// Reads one central directory header after its signature; 0 on success, else the error code.
int read_central(archive* a)
{
    FILE* s = a->stream;
    central_entry e{};
    e.signature = sig_central;
    if (!get(s, e.made_by) || !get(s, e.version) || !get(s, e.flags) || !get(s, e.method) || !get(s, e.time) ||
        !get(s, e.date) || !get(s, e.crc) || !get(s, e.compressed) || !get(s, e.uncompressed) ||
        !get(s, e.name_length) || !get(s, e.extra_length) || !get(s, e.comment_length) || !get(s, e.disk) ||
        !get(s, e.internal) || !get(s, e.external) || !get(s, e.local_offset))
        return ZIP_NOT_AN_ARCHIVE;
    bool memory = true;
    e.name = read_name(s, e.name_length, memory);
    if (!e.name) return memory ? 3 : 1;
    if (std::fseek(s, static_cast<long>(e.extra_length) + e.comment_length, SEEK_CUR) != 0) {
        mem_release(e.name);
        return ZIP_NOT_AN_ARCHIVE;
    }
    return keep(a->centrals, a->central_count, e);
}

void drop_password()
{
    if (password) mem_release(password);
    password = nullptr;
}

int zip_init(const char* file_name)
{
    if (open_archive) {
        release_archive(open_archive);
        open_archive = nullptr;
    }
    FILE* s = std::fopen(file_name, "rb");
    if (!s) {
        error_code = ZIP_ARCHIVE_NOT_FOUND;
        return 0;
    }
    archive* a = static_cast<archive*>(mem_get(sizeof(archive)));
    if (!a) {
        error_code = ZIP_NO_MEMORY;
        std::fclose(s);
        return 0;
    }
    *a = archive{0, 0, nullptr, nullptr, s};
    std::fseek(s, 0, SEEK_END);
    long file_length = std::ftell(s);
    std::fseek(s, 0, SEEK_SET);

    uint32_t sig = 0;
    int code = ZIP_OK;
    if (!get(s, sig) || (sig != sig_local && sig != sig_end)) code = ZIP_NOT_AN_ARCHIVE;
    // Walk the headers up to the end-of-central-directory signature; a file that ends first is no archive.
    while (code == ZIP_OK && sig != sig_end) {
        if (sig == sig_central) {
            code = read_central(a);
        } else if (sig == sig_local) {
            code = read_local(a, file_length);
        } else if (std::fgetc(s) == EOF) {
            code = ZIP_NOT_AN_ARCHIVE;
        }
        if (code == 0 && !get(s, sig)) code = ZIP_NOT_AN_ARCHIVE;
    }
    if (code != ZIP_OK) {
        error_code = code;
        release_archive(a);
        return 0;
    }
    drop_password();
    open_archive = a;
    return 1;
}

int zip_deinit()
{
    if (!open_archive) {
        error_code = ZIP_NOT_OPENED;
        return 0;
    }
    release_archive(open_archive);
    open_archive = nullptr;
    return 1;
}

bool same_name(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// Decrypts, then inflates (or copies, for a stored member) the member's data into out (e.uncompressed bytes).
// Returns 0 or the error code.
int unpack(const local_entry& e, uint8_t* in, uint8_t* out)
{
    FILE* s = open_archive->stream;
    size_t length = e.compressed;
    if (std::fseek(s, e.data_offset, SEEK_SET) != 0) return ZIP_INFLATE_FAILED;
    size_t got = std::fread(in, 1, length, s);
    std::memset(in + got, 0, length - got);
    if (e.flags & 1) {
        if (!password) return ZIP_NEEDS_PASSWORD;
        if (length < 12) return ZIP_BAD_PASSWORD;
        keys = pk_start(password);
        uint8_t p = 0;
        for (int i = 0; i < 12; ++i) p = pk_decrypt(keys, in[i]);
        if (p != static_cast<uint8_t>(e.crc >> 24)) return ZIP_BAD_PASSWORD;
        for (size_t i = 12; i < length; ++i) in[i - 12] = pk_decrypt(keys, in[i]);
        length -= 12;
    }
    // The member must fill exactly its stated size (a stored one from its data, a deflated one with the
    // stream ending there) and match its CRC-32: damaged data is refused, not shown as zeros.
    if (e.method == 0) {
        if (length < e.uncompressed) return ZIP_INFLATE_FAILED;
        std::memcpy(out, in, e.uncompressed);
    } else {
        z_stream z{};
        if (inflateInit2(&z, -15) != Z_OK) return ZIP_INFLATE_INIT_FAILED;
        z.next_in = in;
        z.avail_in = static_cast<uInt>(length);
        z.next_out = out;
        z.avail_out = e.uncompressed;
        int result = inflate(&z, Z_FINISH);
        uInt left = z.avail_out;
        inflateEnd(&z);
        if (result != Z_STREAM_END || left != 0) return ZIP_INFLATE_FAILED;
    }
    if (static_cast<uint32_t>(crc32(0, out, e.uncompressed)) != e.crc) return ZIP_INFLATE_FAILED;
    return 0;
}

io_file* zip_open(const char* name, const char* mode)
{
    if (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0) {
        error_code = ZIP_READ_ONLY;
        return nullptr;
    }
    if (!open_archive) {
        error_code = ZIP_NO_ARCHIVE;
        return nullptr;
    }
    size_t n = std::strlen(name);
    char* wanted = static_cast<char*>(mem_get(n + 1));
    if (!wanted) {
        error_code = ZIP_NO_MEMORY;
        return nullptr;
    }
    for (size_t i = 0; i <= n; ++i) wanted[i] = name[i] == '\\' ? '/' : name[i];
    const local_entry* e = nullptr;
    for (int i = 0; i < open_archive->local_count && !e; ++i)
        if (same_name(wanted, open_archive->locals[i]->name)) e = open_archive->locals[i];
    mem_release(wanted);
    if (!e) {
        error_code = ZIP_MEMBER_NOT_FOUND;
        return nullptr;
    }
    // Sizes a deflate stream cannot reach (over about 1032 bytes out per byte in) mark a damaged header.
    // A member is held whole in memory while it is read, and the loaders build their data beside it: one
    // larger than MEMBER_LIMIT (far above any the show has) is refused rather than unpacked.
    if (e->uncompressed > MEMBER_LIMIT || e->uncompressed > static_cast<uint64_t>(e->compressed) * 1032 + 1024) {
        error_code = ZIP_INFLATE_FAILED;
        return nullptr;
    }
    io_file* f = static_cast<io_file*>(mem_get(sizeof(io_file)));
    uint8_t* in = static_cast<uint8_t*>(mem_get(e->compressed));
    uint8_t* out = static_cast<uint8_t*>(mem_get(static_cast<size_t>(e->uncompressed) + 10));
    int code = !f || !in || !out ? ZIP_NO_MEMORY : unpack(*e, in, out);
    if (in) mem_release(in);
    if (code != ZIP_OK) {
        if (f) mem_release(f);
        if (out) mem_release(out);
        error_code = code;
        return nullptr;
    }
    std::memset(f, 0, sizeof *f);
    f->data = out;
    f->size = static_cast<int32_t>(e->uncompressed);
    f->flags = 5;
    f->driver = &zip_driver;
    return f;
}

int zip_close(io_file* f)
{
    mem_release(f->data);
    mem_release(f);
    return 0;
}

int zip_read(io_file* f, void* buffer, int n)
{
    if (f->position >= f->size) {
        error_code = ZIP_PAST_END;
        return -1;
    }
    if (n <= 0) return 0;
    if (n > f->size - f->position) n = f->size - f->position;
    std::memcpy(buffer, f->data + f->position, static_cast<size_t>(n));
    f->position += n;
    return n;
}

int zip_write(io_file*, const void*, int)
{
    error_code = ZIP_NOT_WRITABLE;
    return -1;
}

int zip_control(io_file* f, int code, void* argument)
{
    if (code == ZIP_SET_PASSWORD) {
        if (!argument) {
            error_code = ZIP_NO_PASSWORD;
            return -1;
        }
        drop_password();
        const char* text = static_cast<const char*>(argument);
        size_t n = std::strlen(text);
        password = static_cast<char*>(mem_get(n + 1));
        if (!password) {
            error_code = ZIP_NO_MEMORY;
            return -1;
        }
        std::memcpy(password, text, n + 1);
        return 0;
    }
    if (code == ZIP_CLEAR_PASSWORD) {
        drop_password();
        return 0;
    }
    if (!f) {
        error_code = ZIP_NEEDS_FILE;
        return -1;
    }
    if (f->seek_origin) {
        // An armed seek: this call's code is the offset. Positions never go below 0, where a read would
        // start before the data.
        int64_t pos = f->position;
        if (f->seek_origin == IO_SEEK_SET) {
            pos = code;
        } else if (f->seek_origin == IO_SEEK_CUR) {
            pos += code;
            if (pos > f->size) pos = f->size;
        } else {
            pos = f->size;
        }
        f->position = static_cast<int32_t>(pos < 0 ? 0 : pos);
        f->seek_origin = 0;
        return 0;
    }
    switch (code) {
    case IO_EOF: return f->position == f->size ? 1 : 0;
    case IO_TELL: return f->position;
    case IO_GETPOS: *static_cast<int64_t*>(argument) = f->position; return 0;
    case IO_SETPOS: {
        int32_t pos = *static_cast<const int32_t*>(argument);
        f->position = pos < 0 ? 0 : pos;
        return 0;
    }
    case IO_SIZE: return f->size;
    case IO_SEEK_SET:
    case IO_SEEK_CUR:
    case IO_SEEK_END: f->seek_origin = code; return 0;
    default: error_code = ZIP_BAD_CONTROL; return -1;
    }
}

const char* zip_message(io_file*) { return take_error_text(zip_texts, ZIP_ERROR_COUNT, error_code, zip_other); }

} // namespace

const char* zip_error_text(int code) { return error_text(zip_texts, ZIP_ERROR_COUNT, code, zip_other); }

const io_driver zip_driver = {
    .name = "zipdrv",
    .description = "ZIP archive device driver / v 1.0.1 / the Velmora Passage team",
    .init = zip_init,
    .deinit = zip_deinit,
    .open = zip_open,
    .close = zip_close,
    .read = zip_read,
    .write = zip_write,
    .control = zip_control,
    .message = zip_message,
};
