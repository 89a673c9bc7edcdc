#include <gtest/gtest.h>

#include <memory>

#include "fixtures.h"
#include "common/memory.h"
#include "io/io.h"
#include "math/mesh.h"

namespace {

// A loaded mesh, released when it goes out of scope.
using loaded_mesh = std::unique_ptr<mesh, decltype(&mesh_release)>;

loaded_mesh load(const bytes& data)
{
    iodm_current();
    iodm_select("stdio");
    return loaded_mesh(mesh_load(fixture_file(fixture_dir(), "m.v3o", data).c_str(), ".\\"), mesh_release);
}

const std::vector<float> corners = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const v3o_face triangle = {4, 0, {0, 1, 2}, {}};

} // namespace

// Each kind of face takes its own number of bytes: a triangle read after it comes out right only then.
TEST(Mesh, FaceSizesByKindAndMaterial)
{
    std::vector<v3o_material> materials = {{"plain", 0, {1, 2, 3}, 9}, {"textured", 0x10, {4, 5, 6}, 7}};
    struct {
        const char* what;
        v3o_face face;
    } cases[] = {
        {"point", {1, 0, {2}, {}}},
        {"line", {2, 0, {1, 2}, {}}},
        {"triangle", {4, 0, {2, 1, 0}, {}}},
        {"textured triangle", {4, 1, {2, 1, 0}, {0.5f, 0.25f, 1, 1, 0, 0}}},
        {"no kind", {0, 0, {}, {}}},
        {"point and triangle bits: a point", {5, 0, {1}, {}}},
    };
    for (auto& c : cases) {
        loaded_mesh m = load(v3o_bytes("shape", materials, corners, {c.face, triangle}));
        ASSERT_NE(m, nullptr) << c.what;
        EXPECT_EQ(m->faces[1].i1, 1) << c.what;
        EXPECT_EQ(m->faces[1].i2, 2) << c.what;
        if (!c.face.uv.empty()) {
            EXPECT_EQ(m->faces[0].tu0, 0.5f);
        }
    }
    loaded_mesh m = load(v3o_bytes("shape", materials, corners, {triangle}));
    EXPECT_STREQ(m->name, "shape");
    EXPECT_EQ(m->materials[1].flags, 0x10u);
    EXPECT_EQ(m->materials[1].colour[2], 6);
    EXPECT_EQ(m->materials[1].colour[3], 0);
    EXPECT_EQ(m->materials[0].value, 9u);
    EXPECT_EQ(m->positions[1].x, 1.0f);
}

TEST(Mesh, NormalsCentreAndScale)
{
    loaded_mesh m = load(v3o_bytes("t", {{"m", 0, {0, 0, 0}, 0}}, corners, {triangle}));
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m->normals[i].x, 0);
        EXPECT_EQ(m->normals[i].y, 0);
        EXPECT_EQ(m->normals[i].z, -1);
    }
    loaded_mesh wide = load(v3o_bytes("w", {}, {2, 0, 0, 6, 0, 0, 4, 8, 2}, {}));
    ASSERT_NE(wide, nullptr);
    mesh_center(wide.get());
    EXPECT_EQ(wide->positions[0].x, -2);
    EXPECT_EQ(wide->positions[1].x, 2);
    EXPECT_EQ(wide->positions[2].y, 4);
    EXPECT_EQ(wide->normals[0].x, 0);  // used by no face: a zero normal, not a missing number
    mesh_scale(wide.get(), 128, 1, 0.5f);
    EXPECT_EQ(wide->positions[1].x, 256);
    EXPECT_EQ(wide->positions[2].z, 0.5f);
}

TEST(Mesh, Refusals)
{
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(load(v3o_bytes("t", {}, corners, {}, 1)), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "texture_fetch!\n");
    EXPECT_EQ(mesh_error, MESH_EXTERNAL_TEXTURE);

    std::vector<v3o_material> one = {{"m", 0, {0, 0, 0}, 0}};
    bytes good = v3o_bytes("t", one, corners, {triangle});
    struct {
        const char* what;
        bytes data;
    } cases[] = {
        {"truncated", bytes(good.begin(), good.end() - 4)},
        {"header only", bytes(good.begin(), good.begin() + 20)},
        {"index past the vertices", v3o_bytes("t", one, corners, {{4, 0, {0, 1, 3}, {}}})},
        {"negative index", v3o_bytes("t", one, corners, {{4, 0, {0, (uint32_t)-1, 2}, {}}})},
        {"material past the list", v3o_bytes("t", one, corners, {{4, 7, {0, 1, 2}, {}}})},
        {"point's material past the list", v3o_bytes("t", one, corners, {{1, 1, {0}, {}}})},
        {"line's negative material", v3o_bytes("t", one, corners, {{2, (uint32_t)-1, {0, 1}, {}}})},
        {"faces but no vertices", v3o_bytes("t", one, {}, {{1, 0, {0}, {}}})},
        {"a billion vertices", [&] {
             bytes b = good;
             b[54] = 0x00; b[55] = 0xCA; b[56] = 0x9A; b[57] = 0x3B;
             return b;
         }()},
    };
    for (auto& c : cases) {
        mesh_error = 0;
        EXPECT_EQ(load(c.data), nullptr) << c.what;
        EXPECT_EQ(mesh_error, MESH_DAMAGED) << c.what;
    }
    // A file naming a texture has its counts checked too, before anything is allocated for them: the
    // 58-byte header alone asking for 2^27 vertices (3 GiB of arrays) is damage, not a texture to fetch.
    bytes textured_header = v3o_bytes("t", {}, {}, {}, 1);
    textured_header.resize(58);
    for (int i = 0; i < 4; ++i) textured_header[54 + static_cast<size_t>(i)] = i == 3 ? 0x08 : 0;
    mem_fail_at(1, 1 << 20);  // an allocation for the counts would fail here instead of taking gigabytes
    mesh_error = 0;
    EXPECT_EQ(load(textured_header), nullptr);
    EXPECT_EQ(mesh_error, MESH_DAMAGED);
    mem_fail_at(0);

    EXPECT_EQ(mesh_load("/nonexistent.v3o", nullptr), nullptr);
    EXPECT_EQ(mesh_error, MESH_NOT_OPENED);
}
