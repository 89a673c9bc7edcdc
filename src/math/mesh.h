// Polygon meshes from V3O files, with centring, vertex normals and scaling.
#pragma once
#include <cstdint>

#include "math/vecmath.h"

struct mesh_material {
    char name[64];
    uint32_t flags;     // MATERIAL_TEXTURED: its triangles carry texture coordinates
    uint8_t colour[4];  // three bytes from the file, then 0
    uint32_t unused;
    uint32_t value;
    uint32_t zero;
};
enum : uint32_t { MATERIAL_TEXTURED = 0x10 };

struct mesh_texture {
    char name[64];
    uint32_t value;
    uint32_t unused;
};

enum : uint32_t { FACE_POINT = 1, FACE_LINE = 2, FACE_TRIANGLE = 4 };
struct mesh_face {
    uint32_t kind;      // the first set bit of point, line, triangle decides
    int32_t material;   // index into materials
    int32_t i0, i1, i2; // vertex indices (unused ones 0)
    float tu0, tv0, tu1, tv1, tu2, tv2;
};

struct mesh {
    char name[32];
    uint32_t header_word;
    int32_t material_count, texture_count, face_count, vertex_count;
    mesh_material* materials;
    mesh_texture* textures;
    mesh_face* faces;
    vec3* positions;
    vec3* normals;
};

// Loads a V3O file through the file system and computes its normals; null on failure with mesh_error set
// and nothing left allocated. Files naming external textures are refused after printing "texture_fetch!".
mesh* mesh_load(const char* name, const char* directory);
extern int mesh_error;
enum mesh_error_code {
    MESH_OK = 0,
    MESH_NOT_OPENED = 1,
    MESH_NO_MEMORY = 2,
    MESH_DAMAGED = 3,           // counts that do not fit the file, indices outside their arrays
    MESH_EXTERNAL_TEXTURE = 4,  // the file names a texture file of its own
};
// Frees a mesh from mesh_load with all its arrays; null is allowed.
void mesh_release(mesh* m);
// Moves the vertices so the centre of their bounding box is the origin.
void mesh_center(mesh* m);
// Each vertex normal: the normalised mean of the (unnormalised) normals of the faces using it;
// (0, 0, 0) for a vertex no face uses.
void mesh_normals(mesh* m);
// Multiplies every position by (sx, sy, sz).
void mesh_scale(mesh* m, float sx, float sy, float sz);
