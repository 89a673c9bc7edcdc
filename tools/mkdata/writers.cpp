/*
 * Builds byte images of the program's data formats in memory: TGA images, spline text, V3O meshes
 * and ZIP archives, plus a helper that writes any of them to disk. Every binary value goes through
 * put16 and put32, so all multi-byte fields are little-endian. zip_archive chains the pieces per
 * member: CRC, raw_deflate, and optionally the PKWARE cipher keyed from the password with a header
 * drawn from next_random. It then appends the central directory and end record, and can finish
 * with crc_patch bytes that force the file's overall CRC-32.
 */
#include "writers.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "io/pkcipher.h"

namespace {

// Low byte first and only the low 16 bits of v are kept, so 0x1234 becomes 34 12.
void put16(bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

bytes raw_deflate(const bytes& in)
{
    z_stream z{};
    // Negative window bits give a raw deflate stream with no zlib header or trailer, as ZIP method
    // 8 stores it.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // deflateBound is the worst-case output size, so the single Z_FINISH call below has room to
    // finish the stream.
    bytes out(deflateBound(&z, static_cast<uLong>(in.size())) + 16);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Trims the buffer to the bytes actually produced.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A small fixed generator for the encryption headers, seeded per member so the archive is repeatable.
uint32_t next_random(uint32_t& state)
{
    // Linear congruential step; only the top eight bits are returned, giving 0..255.
    state = state * 1664525u + 1013904223u;
    return state >> 24;
}

// DOS time packs hours << 11, minutes << 5 and seconds / 2.
constexpr uint16_t dos_time = (12 << 11) | (0 << 5);       // 12:00:00
// DOS date packs years since 1980 << 9, month << 5 and day.
constexpr uint16_t dos_date = ((2026 - 1980) << 9) | (12 << 5) | 1;  // 2026-12-01

} // namespace

bytes tga_bytes(int width, int height, const uint32_t* pixels, int bits, int origin, const std::string& id)
{
    bytes b;
    b.push_back(static_cast<uint8_t>(id.size()));
    b.push_back(0);
    // Image type 2 is uncompressed true-colour with no colour map; the zeros after it are the
    // colour map spec and the x and y origin.
    b.push_back(2);
    for (int i = 0; i < 5; ++i) b.push_back(0);
    put16(b, 0);
    put16(b, 0);
    put16(b, static_cast<uint32_t>(width));
    put16(b, static_cast<uint32_t>(height));
    b.push_back(static_cast<uint8_t>(bits));
    // Bits 4-5 hold the origin corner; the low four bits count alpha bits, 8 for 32-bit images.
    b.push_back(static_cast<uint8_t>((origin & 3) << 4 | (bits == 32 ? 8 : 0)));
    b.insert(b.end(), id.begin(), id.end());
    for (int fy = 0; fy < height; ++fy) {
        // Maps file order back to the top-row-first buffer: with height 4 and origin 0, fy 0 reads
        // row y 3.
        bool bottom_first = origin == 0 || origin == 1, right_first = origin == 1 || origin == 3;
        int y = bottom_first ? height - 1 - fy : fy;
        for (int fx = 0; fx < width; ++fx) {
            int x = right_first ? width - 1 - fx : fx;
            uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            uint8_t r = p & 0xFF, g = (p >> 8) & 0xFF, bl = (p >> 16) & 0xFF;
            if (bits == 16) {
                // Keeps the top five bits of each channel as 0RRRRRGGGGGBBBBB; red 255 gives 31 <<
                // 10.
                put16(b, static_cast<uint32_t>((r >> 3) << 10 | (g >> 3) << 5 | (bl >> 3)));
            } else {
                // 24- and 32-bit pixels are stored blue, green, red, then byte 3 as alpha.
                b.push_back(bl);
                b.push_back(g);
                b.push_back(r);
                if (bits == 32) b.push_back(static_cast<uint8_t>(p >> 24));
            }
        }
    }
    return b;
}

std::string sp_text(int channels, const std::vector<sp_key>& keys, int marker)
{
    std::ostringstream s;
    // Nine significant digits are enough for a float to read back exactly.
    s.precision(9);
    s << "1\n" << keys.size() << "\n" << channels << "\n";
    for (const sp_key& k : keys) {
        // Two literal zeros follow the four key parameters; missing channel values are written as
        // 0.
        s << k.time << " " << k.tension << " " << k.bias << " " << k.continuity << " 0 0";
        for (int c = 0; c < channels; ++c) s << " " << (c < static_cast<int>(k.values.size()) ? k.values[c] : 0.0f);
        s << "\n";
    }
    s << marker << "\n";
    return s.str();
}

namespace {
void put_float(bytes& b, float f)
{
    uint32_t v;
    // memcpy copies the float's bit pattern without breaking aliasing rules.
    std::memcpy(&v, &f, 4);
    put32(b, v);
}
void put_text(bytes& b, const std::string& s, size_t width)
{
    // Truncates longer text and pads with NULs; text of exactly width bytes gets no terminator.
    for (size_t i = 0; i < width; ++i) b.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}
} // namespace

bytes v3o_bytes(const std::string& name, const std::vector<v3o_material>& materials, const std::vector<float>& xyz,
                const std::vector<v3o_face>& faces, uint32_t texture_count)
{
    bytes b;
    put32(b, 0x4F335600);  // two header values the loader passes over
    put16(b, 1);
    put_text(b, name, 32);
    put32(b, 0);
    put32(b, static_cast<uint32_t>(materials.size()));
    put32(b, texture_count);
    put32(b, static_cast<uint32_t>(faces.size()));
    put32(b, static_cast<uint32_t>(xyz.size() / 3));
    // A single 64-byte texture name and a zero word are written for any nonzero texture_count.
    if (texture_count) {
        put_text(b, "external.tga", 64);
        put32(b, 0);
    }
    for (const v3o_material& m : materials) {
        put_text(b, m.name, 64);
        put32(b, m.flags);
        b.insert(b.end(), m.colour, m.colour + 3);
        put32(b, m.value);
    }
    for (float f : xyz) put_float(b, f);
    for (const v3o_face& f : faces) {
        put32(b, f.kind);
        put32(b, f.material);
        // Neither count is written, so indices and uv must already match the face kind and
        // material flags.
        for (uint32_t i : f.indices) put32(b, i);
        for (float t : f.uv) put_float(b, t);
    }
    return b;
}

uint32_t crc_patch(uint32_t crc, uint32_t target)
{
    // Appending four bytes x to a register r gives the register after four zero bytes from r ^ x. Step that
    // map backwards from the wanted register: each step's low byte is found from the top byte of the table.
    const z_crc_t* table = get_crc_table();
    // Works on the inner register, so the final inversion is removed first.
    uint32_t reg = target ^ 0xFFFFFFFFu;
    for (int step = 0; step < 4; ++step) {
        uint32_t index = 0;
        while ((table[index] >> 24) != (reg >> 24)) ++index;
        // Undoes one zero-byte step: the table's top bytes are all distinct, so index is unique
        // and restores the shifted-out low byte.
        reg = ((reg ^ static_cast<uint32_t>(table[index])) << 8) | index;
    }
    // XOR with the register after the data gives the four bytes, which put32 writes low byte
    // first.
    return reg ^ (crc ^ 0xFFFFFFFFu);
}

bytes zip_archive(const std::vector<zip_member>& members, const std::string& password, const std::string& comment,
                  bool patch_crc, uint32_t target_crc)
{
    bytes out, central;
    uint16_t count = 0;
    for (const zip_member& m : members) {
        // ZIP stores the CRC of the uncompressed data.
        uint32_t crc = static_cast<uint32_t>(crc32(0, m.data.data(), static_cast<uInt>(m.data.size())));
        bytes data = raw_deflate(m.data);
        if (m.encrypted) {
            // The seed depends only on the member's content and name length, so the same member
            // always gets the same header.
            uint32_t state = crc ^ static_cast<uint32_t>(m.name.size() * 2654435761u);
            bytes header(12);
            for (int i = 0; i < 11; ++i) header[i] = static_cast<uint8_t>(next_random(state));
            header[11] = static_cast<uint8_t>(crc >> 24);  // the password check byte
            // Keys restart per member, and the header is enciphered before the data with one
            // running state, so the stored size is deflated size plus 12.
            pk_keys keys = pk_start(password.c_str());
            bytes sealed;
            for (uint8_t p : header) sealed.push_back(pk_encrypt(keys, p));
            for (uint8_t p : data) sealed.push_back(pk_encrypt(keys, p));
            data = std::move(sealed);
        }
        uint32_t offset = static_cast<uint32_t>(out.size());
        uint16_t flags = m.encrypted ? 1 : 0;
        put32(out, 0x04034B50);
        put16(out, 20);
        put16(out, flags);
        put16(out, 8);
        put16(out, dos_time);
        put16(out, dos_date);
        put32(out, crc);
        put32(out, static_cast<uint32_t>(data.size()));
        put32(out, static_cast<uint32_t>(m.data.size()));
        put16(out, static_cast<uint32_t>(m.name.size()));
        put16(out, 0);
        out.insert(out.end(), m.name.begin(), m.name.end());
        out.insert(out.end(), data.begin(), data.end());

        // Repeats the local fields, then adds comment length, disk, internal and external
        // attributes, and the local header offset.
        put32(central, 0x02014B50);
        put16(central, 20);
        put16(central, 20);
        put16(central, flags);
        put16(central, 8);
        put16(central, dos_time);
        put16(central, dos_date);
        put32(central, crc);
        put32(central, static_cast<uint32_t>(data.size()));
        put32(central, static_cast<uint32_t>(m.data.size()));
        put16(central, static_cast<uint32_t>(m.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central.insert(central.end(), m.name.begin(), m.name.end());
        ++count;
    }
    uint32_t central_offset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, central_offset);
    // The length must include the patch bytes before the CRC is taken, because that CRC covers the
    // whole archive up to the patch.
    put16(out, static_cast<uint32_t>(comment.size() + (patch_crc ? 4 : 0)));
    out.insert(out.end(), comment.begin(), comment.end());
    if (patch_crc) {
        uint32_t crc = static_cast<uint32_t>(crc32(0, out.data(), static_cast<uInt>(out.size())));
        put32(out, crc_patch(crc, target_crc));
    }
    return out;
}

bool write_file(const std::string& path, const bytes& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Empty data skips fwrite; the result is true only if the write and the close both succeed.
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}
