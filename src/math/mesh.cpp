/*
 * Reads a mesh from a binary file and prepares it for drawing. The file is checked before memory
 * is committed to it, and every failure goes through fail(), which records mesh_error, closes the
 * file and frees whatever was already built. After the header and counts come the materials, then
 * the vertex positions, then the faces. Each face's material and vertex indices are checked
 * against the arrays before mesh_normals() reads them. mesh_center and mesh_scale move positions
 * afterwards and leave the normals as they were.
 */
#include "math/mesh.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "common/memory.h"
#include "io/io.h"

int mesh_error = 0;

namespace {

// Returns null for a count of zero or less, so callers count null as out of memory only where the
// count is positive.
void* zeroed(int32_t count, size_t record)
{
    if (count <= 0) return nullptr;
    void* p = mem_get(static_cast<size_t>(count) * record);
    if (p) std::memset(p, 0, static_cast<size_t>(count) * record);
    return p;
}

// One way out of a failed load: the code kept, the file closed and everything made so far released.
mesh* fail(io_file* f, mesh* m, int code)
{
    // The code is stored before mesh_release runs, and m may be null because mesh_release accepts
    // null.
    mesh_error = code;
    io_close(f);
    mesh_release(m);
    return nullptr;
}

// Used for all three indices of every face, since mesh_normals reads positions at i0, i1 and i2
// whatever the face kind.
bool index_ok(const mesh* m, int32_t i) { return i >= 0 && i < m->vertex_count; }

// Whether the file still holds n bytes from the current position.
bool has(io_file* f, int64_t n) { return int64_t{io_size(f)} - io_control(f, IO_TELL, nullptr) >= n; }

} // namespace

mesh* mesh_load(const char* name, const char* directory)
{
    io_file* f = io_open(name, "rb");
    if (!f) {
        mesh_error = MESH_NOT_OPENED;
        return nullptr;
    }
    // The leading 32-bit and 16-bit words are read and dropped; only the name and counts that
    // follow are kept.
    io_control(f, IO_MARK_LITTLE, nullptr);
    io_read_u32(f);
    io_read_u16(f);
    io_control(f, IO_MARK_LITTLE, nullptr);
    // The mesh is zeroed so every array pointer starts null, which lets fail() hand a half-built
    // mesh to mesh_release.
    mesh* m = static_cast<mesh*>(zeroed(1, sizeof(mesh)));
    if (!m) return fail(f, nullptr, MESH_NO_MEMORY);
    if (io_read(m->name, 1, 32, f) != 32) return fail(f, m, MESH_DAMAGED);
    m->header_word = io_read_u32(f);
    m->material_count = static_cast<int32_t>(io_read_u32(f));
    m->texture_count = static_cast<int32_t>(io_read_u32(f));
    m->face_count = static_cast<int32_t>(io_read_u32(f));
    // Counts are read as signed, and negative ones act as zero in the size check, in zeroed() and
    // in the read loops.
    m->vertex_count = static_cast<int32_t>(io_read_u32(f));

    // Every record takes bytes of the file: counts that need more than is left are damage, found before
    // anything is allocated for them (with textures too, though such a file is refused after its texture
    // record).
    int64_t left = static_cast<int64_t>(io_size(f)) - io_control(f, IO_TELL, nullptr);
    // Minimum bytes per record: 68 for the texture record (64-byte name and a 32-bit value), 75
    // per material (64 + 4 + 3 + 4), 12 per vertex and 8 per face. For example, 2 materials, 10
    // vertices and 4 faces need 150 + 120 + 32 = 302 bytes. Index and texture-coordinate bytes
    // beyond these are checked per face with has(). The sums are done in 64 bits, so even the
    // largest counts cannot overflow.
    auto positive = [](int32_t n) { return n > 0 ? int64_t{n} : int64_t{0}; };
    int64_t needed = (m->texture_count > 0 ? 68 : 0) + positive(m->material_count) * 75 +
                     positive(m->vertex_count) * 12 + positive(m->face_count) * 8;
    if (needed > left) return fail(f, m, MESH_DAMAGED);

    // Only one texture record is read whatever the count. The load then stops with
    // MESH_EXTERNAL_TEXTURE.
    if (m->texture_count > 0) {
        m->textures = static_cast<mesh_texture*>(zeroed(1, sizeof(mesh_texture)));
        if (!m->textures) return fail(f, m, MESH_NO_MEMORY);
        io_read(m->textures[0].name, 1, 64, f);
        m->textures[0].name[63] = 0;
        m->textures[0].value = io_read_u32(f);
        // Textures in files of their own (named relative to directory) are not supported.
        (void)directory;
        std::printf("texture_fetch!\n");
        return fail(f, m, MESH_EXTERNAL_TEXTURE);
    }
    // Each array is zeroed, so face indices a face kind does not read stay 0.
    m->materials = static_cast<mesh_material*>(zeroed(m->material_count, sizeof(mesh_material)));
    m->positions = static_cast<vec3*>(zeroed(m->vertex_count, sizeof(vec3)));
    m->normals = static_cast<vec3*>(zeroed(m->vertex_count, sizeof(vec3)));
    m->faces = static_cast<mesh_face*>(zeroed(m->face_count, sizeof(mesh_face)));
    if ((m->material_count > 0 && !m->materials) || (m->vertex_count > 0 && (!m->positions || !m->normals)) ||
        (m->face_count > 0 && !m->faces))
        return fail(f, m, MESH_NO_MEMORY);

    // The material's unused field keeps its zero from zeroed().
    for (int i = 0; i < m->material_count; ++i) {
        mesh_material& mat = m->materials[i];
        io_read(mat.name, 1, 64, f);
        mat.flags = io_read_u32(f);
        io_read(mat.colour, 1, 3, f);
        mat.colour[3] = 0;
        mat.value = io_read_u32(f);
        mat.zero = 0;
    }
    // No per-vertex check is needed here: the earlier size check already reserved 12 bytes for
    // each vertex.
    for (int i = 0; i < m->vertex_count; ++i) {
        m->positions[i].x = io_read_f32(f);
        m->positions[i].y = io_read_f32(f);
        m->positions[i].z = io_read_f32(f);
    }
    for (int i = 0; i < m->face_count; ++i) {
        mesh_face& face = m->faces[i];
        if (!has(f, 8)) return fail(f, m, MESH_DAMAGED);
        face.kind = io_read_u32(f);
        face.material = static_cast<int32_t>(io_read_u32(f));
        // Every face's material indexes the list, whatever its kind: code that tells kinds apart otherwise
        // must not read outside it.
        if (face.material < 0 || face.material >= m->material_count) return fail(f, m, MESH_DAMAGED);
        // Bytes of indices that follow, chosen by the first set bit in point, line, triangle
        // order. For example, kind 6 (line and triangle bits) reads as a line: 8 bytes, and i2
        // stays 0.
        int64_t rest = (face.kind & FACE_POINT) ? 4 : (face.kind & FACE_LINE) ? 8 : (face.kind & FACE_TRIANGLE) ? 12 : 0;
        if (!has(f, rest)) return fail(f, m, MESH_DAMAGED);
        if (face.kind & FACE_POINT) {
            face.i0 = static_cast<int32_t>(io_read_u32(f));
        } else if (face.kind & FACE_LINE) {
            face.i0 = static_cast<int32_t>(io_read_u32(f));
            face.i1 = static_cast<int32_t>(io_read_u32(f));
        } else if (face.kind & FACE_TRIANGLE) {
            face.i0 = static_cast<int32_t>(io_read_u32(f));
            face.i1 = static_cast<int32_t>(io_read_u32(f));
            face.i2 = static_cast<int32_t>(io_read_u32(f));
            // Only triangles whose material has MATERIAL_TEXTURED carry six floats of texture
            // coordinates.
            if (m->materials[face.material].flags & MATERIAL_TEXTURED) {
                if (!has(f, 24)) return fail(f, m, MESH_DAMAGED);
                face.tu0 = io_read_f32(f);
                face.tv0 = io_read_f32(f);
                face.tu1 = io_read_f32(f);
                face.tv1 = io_read_f32(f);
                face.tu2 = io_read_f32(f);
                face.tv2 = io_read_f32(f);
            }
        }
        // Every face takes part in the normals with all three indices (unused ones are 0).
        if (!index_ok(m, face.i0) || !index_ok(m, face.i1) || !index_ok(m, face.i2)) return fail(f, m, MESH_DAMAGED);
    }
    // The file is closed before the normals are computed. mesh_normals ends the program if its
    // scratch buffer cannot be had.
    io_close(f);
    mesh_normals(m);
    return m;
}

void mesh_release(mesh* m)
{
    if (!m) return;
    // Frees each non-null array, then the mesh record itself.
    for (void* p : {static_cast<void*>(m->materials), static_cast<void*>(m->textures), static_cast<void*>(m->faces),
                    static_cast<void*>(m->positions), static_cast<void*>(m->normals)})
        if (p) mem_release(p);
    mem_release(m);
}

// The offset is the midpoint of the bounding box on each axis. For example, x in [-1, 3] gives a
// centre of 1 and a new range of [-2, 2].
void mesh_center(mesh* m)
{
    if (m->vertex_count <= 0) return;
    vec3 lo = m->positions[0], hi = m->positions[0];
    for (int i = 0; i < m->vertex_count; ++i) {
        const vec3& p = m->positions[i];
        if (p.x > hi.x) hi.x = p.x;
        if (p.x < lo.x) lo.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
        if (p.z < lo.z) lo.z = p.z;
    }
    vec3 c{(hi.x + lo.x) * 0.5f, (hi.y + lo.y) * 0.5f, (hi.z + lo.z) * 0.5f};
    for (int i = 0; i < m->vertex_count; ++i) {
        m->positions[i].x -= c.x;
        m->positions[i].y -= c.y;
        m->positions[i].z -= c.z;
    }
}

// Each face adds the cross product of (p2 - p0) and (p1 - p0) to each of its three vertices and
// counts one use for each. An index repeated within a face is counted again.
void mesh_normals(mesh* m)
{
    if (m->vertex_count <= 0) return;
    struct sum {
        float x, y, z, n;
    };
    sum* acc = static_cast<sum*>(mem_get(sizeof(sum) * static_cast<size_t>(m->vertex_count)));
    if (!acc) {
        std::printf("pnormal..\n");
        std::exit(0);
    }
    std::memset(acc, 0, sizeof(sum) * static_cast<size_t>(m->vertex_count));
    for (int i = 0; i < m->face_count; ++i) {
        const mesh_face& f = m->faces[i];
        const vec3 &p0 = m->positions[f.i0], &p1 = m->positions[f.i1], &p2 = m->positions[f.i2];
        vec3 a{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        vec3 b{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        vec3 n = vec3_cross(a, b);
        for (int32_t v : {f.i0, f.i1, f.i2}) {
            acc[v].x += n.x;
            acc[v].y += n.y;
            acc[v].z += n.z;
            acc[v].n += 1;
        }
    }
    for (int i = 0; i < m->vertex_count; ++i) {
        vec3 n{0, 0, 0};
        if (acc[i].n > 0) {
            // Dividing by the count does not change direction. It matters only in that a zero sum
            // stays zero and is not normalised.
            n = {acc[i].x / acc[i].n, acc[i].y / acc[i].n, acc[i].z / acc[i].n};
            if (vec3_length(n) > 0) vec3_normalize(n);
        }
        m->normals[i] = n;
    }
    mem_release(acc);
}

// Normals are not recomputed here.
void mesh_scale(mesh* m, float sx, float sy, float sz)
{
    for (int i = 0; i < m->vertex_count; ++i) {
        m->positions[i].x *= sx;
        m->positions[i].y *= sy;
        m->positions[i].z *= sz;
    }
}
