// Writers of the program's data formats, shared by the data builder and the tests' fixtures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

// An uncompressed true-colour TGA. pixels: width*height words (red in byte 0, green 1, blue 2, fourth 3),
// top row first. bits 16, 24 or 32; origin 0-3 is the corner stored first (0 bottom-left, 2 top-left).
bytes tga_bytes(int width, int height, const uint32_t* pixels, int bits = 24, int origin = 0,
                const std::string& id = "");

// A spline key: time, tension, bias, continuity and the channel values.
struct sp_key {
    float time, tension, bias, continuity;
    std::vector<float> values;
};
// A .sp text file of the keys, each with `channels` values, ending with the marker.
std::string sp_text(int channels, const std::vector<sp_key>& keys, int marker = 666);

// A V3O mesh file: materials, vertices and faces as the loader reads them (kind 4 = triangle).
struct v3o_material {
    std::string name;
    uint32_t flags;  // 0x10: its triangles carry texture coordinates
    uint8_t colour[3];
    uint32_t value;
};
struct v3o_face {
    uint32_t kind;
    uint32_t material;
    std::vector<uint32_t> indices;  // 1, 2 or 3 by kind
    std::vector<float> uv;          // 6 for triangles of a textured material
};
bytes v3o_bytes(const std::string& name, const std::vector<v3o_material>& materials,
                const std::vector<float>& xyz, const std::vector<v3o_face>& faces, uint32_t texture_count = 0);

// One archive member.
struct zip_member {
    std::string name;
    bytes data;
    bool encrypted;
};
// A ZIP archive of raw-deflated members, the encrypted ones with the traditional PKWARE cipher under
// password, with no data descriptors and fixed time stamps, so the same members give the same bytes.
// When patch_crc is set, four bytes at the end of the archive comment make the CRC-32 of the whole file
// equal to target_crc.
bytes zip_archive(const std::vector<zip_member>& members, const std::string& password, const std::string& comment,
                  bool patch_crc, uint32_t target_crc = 0);

// Four bytes that, appended to data whose CRC-32 is crc, make the CRC-32 of the whole equal target.
uint32_t crc_patch(uint32_t crc, uint32_t target);

// Writes bytes to a file; false on failure.
bool write_file(const std::string& path, const bytes& data);
