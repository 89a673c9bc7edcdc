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

// The records of a ZIP file (every number little-endian): the signature that opens each, and the length
// of a header's fixed fields between its signature and the stored name.
constexpr uint32_t LOCAL_SIGNATURE = 0x04034B50;    // a local file header, just before its member's data
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014B50;  // a central directory header
constexpr uint32_t END_SIGNATURE = 0x06054B50;      // the end of the central directory
constexpr size_t LOCAL_FIXED_LENGTH = 26;           // a local header is 30 bytes before its name
constexpr size_t CENTRAL_FIXED_LENGTH = 42;         // a central header is 46 bytes before its name

// The general-purpose flag bits the driver tests.
constexpr uint16_t FLAG_ENCRYPTED = 1u << 0;        // the data is sealed with the traditional PKWARE cipher
constexpr uint16_t FLAG_DATA_DESCRIPTOR = 1u << 3;  // CRC and sizes follow the data (an archive made from a stream)

// Compression methods: stored as it is; any other is taken for raw deflate.
constexpr uint16_t METHOD_STORED = 0;
// zlib's window bits for a raw deflate stream: a 32 KiB window, no zlib header or trailer.
constexpr int RAW_DEFLATE_WINDOW_BITS = -15;
// The most a deflate stream unpacks to: a 258-byte match costs at least 2 bits, so at most 1032 bytes out
// per byte in, and an allowance for the shortest streams.
constexpr uint64_t DEFLATE_MAX_RATIO = 1032;
constexpr uint64_t DEFLATE_ALLOWANCE = 1024;
// The largest member unpacked, in bytes: the show's members are all below 1 MiB.
constexpr uint32_t MEMBER_LIMIT = 8u << 20;
// Bytes the block of a member's data has to spare after the data.
constexpr size_t MEMBER_SPARE = 10;
// An archive handle's flags: driver bits 0 and 2 and neither byte-order bit, so typed reads swap bytes
// until the reader marks the handle little-endian (IO_MARK_LITTLE).
constexpr uint32_t HANDLE_FLAGS = 5;

struct local_entry {
    uint32_t signature = LOCAL_SIGNATURE;
    uint16_t version, flags, method, time, date;
    uint32_t crc, compressed, uncompressed;
    uint16_t name_length, extra_length;
    char* name;
    long data_offset;
};

struct central_entry {
    uint32_t signature = CENTRAL_SIGNATURE;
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

// The little-endian fields of a header's fixed part, taken in order from the bytes read.
struct fields {
    const uint8_t* at;
    uint16_t u16()
    {
        uint16_t v = static_cast<uint16_t>(at[0] | at[1] << 8);
        at += 2;
        return v;
    }
    uint32_t u32()
    {
        uint32_t v = at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
        at += 4;
        return v;
    }
};

// Reads a signature (a little-endian 32-bit word) from the archive stream; false when the file ends first.
bool get_signature(FILE* s, uint32_t& v)
{
    uint8_t b[4];
    if (std::fread(b, 1, sizeof b, s) != sizeof b) return false;
    v = fields{b}.u32();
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

// Copies an entry read from the file into a block of its own at the end of the list: ZIP_OK, or
// ZIP_NO_MEMORY (with the entry's name released) when memory runs out.
template <typename T>
zip_error_code keep(T**& list, int& count, const T& e)
{
    T* entry = static_cast<T*>(mem_get(sizeof(T)));
    if (!entry || !append(list, count, entry)) {
        if (entry) mem_release(entry);
        mem_release(e.name);
        return ZIP_NO_MEMORY;
    }
    *entry = e;
    return ZIP_OK;
}

// The run of fields both headers have, from the version needed to the extra field's length.
template <typename T>
void take_shared_fields(fields& f, T& e)
{
    e.version = f.u16();
    e.flags = f.u16();
    e.method = f.u16();
    e.time = f.u16();
    e.date = f.u16();
    e.crc = f.u32();
    e.compressed = f.u32();
    e.uncompressed = f.u32();
    e.name_length = f.u16();
    e.extra_length = f.u16();
}

// Reads one local header after its signature; ZIP_OK on success, else the error code.
zip_error_code read_local(archive* a, long file_length)
{
    FILE* s = a->stream;
    uint8_t fixed[LOCAL_FIXED_LENGTH];
    if (std::fread(fixed, 1, sizeof fixed, s) != sizeof fixed) return ZIP_NOT_AN_ARCHIVE;
    fields f{fixed};
    local_entry e{};
    take_shared_fields(f, e);
    if (e.flags & FLAG_DATA_DESCRIPTOR) return ZIP_STREAMED;
    bool memory = true;
    e.name = read_name(s, e.name_length, memory);
    if (!e.name) return memory ? ZIP_NOT_AN_ARCHIVE : ZIP_NO_MEMORY;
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

// Reads one central directory header after its signature; ZIP_OK on success, else the error code.
zip_error_code read_central(archive* a)
{
    FILE* s = a->stream;
    uint8_t fixed[CENTRAL_FIXED_LENGTH];
    if (std::fread(fixed, 1, sizeof fixed, s) != sizeof fixed) return ZIP_NOT_AN_ARCHIVE;
    fields f{fixed};
    central_entry e{};
    e.made_by = f.u16();
    take_shared_fields(f, e);
    e.comment_length = f.u16();
    e.disk = f.u16();
    e.internal = f.u16();
    e.external = f.u32();
    e.local_offset = f.u32();
    bool memory = true;
    e.name = read_name(s, e.name_length, memory);
    if (!e.name) return memory ? ZIP_NOT_AN_ARCHIVE : ZIP_NO_MEMORY;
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
    zip_error_code code = ZIP_OK;
    if (!get_signature(s, sig) || (sig != LOCAL_SIGNATURE && sig != END_SIGNATURE)) code = ZIP_NOT_AN_ARCHIVE;
    // Walk the headers up to the end-of-central-directory signature; a file that ends first is no archive.
    // Past a word that is no signature the walk moves on by one byte and reads the next word.
    while (code == ZIP_OK && sig != END_SIGNATURE) {
        if (sig == CENTRAL_SIGNATURE) {
            code = read_central(a);
        } else if (sig == LOCAL_SIGNATURE) {
            code = read_local(a, file_length);
        } else if (std::fgetc(s) == EOF) {
            code = ZIP_NOT_AN_ARCHIVE;
        }
        if (code == ZIP_OK && !get_signature(s, sig)) code = ZIP_NOT_AN_ARCHIVE;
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
// Returns ZIP_OK or the error code.
zip_error_code unpack(const local_entry& e, uint8_t* in, uint8_t* out)
{
    FILE* s = open_archive->stream;
    size_t length = e.compressed;
    if (std::fseek(s, e.data_offset, SEEK_SET) != 0) return ZIP_INFLATE_FAILED;
    size_t got = std::fread(in, 1, length, s);
    std::memset(in + got, 0, length - got);
    if (e.flags & FLAG_ENCRYPTED) {
        if (!password) return ZIP_NEEDS_PASSWORD;
        if (length < PK_HEADER_LENGTH) return ZIP_BAD_PASSWORD;
        keys = pk_start(password);
        uint8_t p = 0;
        for (size_t i = 0; i < PK_HEADER_LENGTH; ++i) p = pk_decrypt(keys, in[i]);
        if (p != pk_check_byte(e.crc)) return ZIP_BAD_PASSWORD;
        for (size_t i = PK_HEADER_LENGTH; i < length; ++i) in[i - PK_HEADER_LENGTH] = pk_decrypt(keys, in[i]);
        length -= PK_HEADER_LENGTH;
    }
    // The member must fill exactly its stated size (a stored one from its data, a deflated one with the
    // stream ending there) and match its CRC-32: damaged data is refused, not shown as zeros.
    if (e.method == METHOD_STORED) {
        if (length < e.uncompressed) return ZIP_INFLATE_FAILED;
        std::memcpy(out, in, e.uncompressed);
    } else {
        z_stream z{};
        if (inflateInit2(&z, RAW_DEFLATE_WINDOW_BITS) != Z_OK) return ZIP_INFLATE_INIT_FAILED;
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
    return ZIP_OK;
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
    // Sizes a deflate stream cannot reach mark a damaged header.
    // A member is held whole in memory while it is read, and the loaders build their data beside it: one
    // larger than MEMBER_LIMIT (far above any the show has) is refused rather than unpacked.
    if (e->uncompressed > MEMBER_LIMIT || e->uncompressed > e->compressed * DEFLATE_MAX_RATIO + DEFLATE_ALLOWANCE) {
        error_code = ZIP_INFLATE_FAILED;
        return nullptr;
    }
    io_file* f = static_cast<io_file*>(mem_get(sizeof(io_file)));
    uint8_t* in = static_cast<uint8_t*>(mem_get(e->compressed));
    uint8_t* out = static_cast<uint8_t*>(mem_get(static_cast<size_t>(e->uncompressed) + MEMBER_SPARE));
    zip_error_code code = !f || !in || !out ? ZIP_NO_MEMORY : unpack(*e, in, out);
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
    f->flags = HANDLE_FLAGS;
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
