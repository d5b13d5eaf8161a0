#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzxglvertexformat.h"
#include "xgl/shaders/qz_shader_fixed_uniform.h"
#include "xgl/textures/qz_qztexture_index_pair.h"

#include <cstdint>

// One piece of geometry that the program builds itself (ropes, smoke, cloth): a vertex block in its own layout,
// a triangle list and the whole description of its material. qzxglscene::AddGeometry turns a list of them into
// one geometry. Moved, never copied; owned by its builder; the thread that builds the geometry.
class qzxgl_drawpatch
{
public:
    qzxgl_drawpatch() = default;

    qzxgl_drawpatch(qzxgl_drawpatch&& other) noexcept { MoveFrom(other); }

    qzxgl_drawpatch& operator=(qzxgl_drawpatch&& other) noexcept;
    qzxgl_drawpatch(const qzxgl_drawpatch&) = delete;
    qzxgl_drawpatch& operator=(const qzxgl_drawpatch&) = delete;
    ~qzxgl_drawpatch() = default;

    // Takes over the texts and lists of source, which is left empty; the flags and layout are copied.
    void MoveFrom(qzxgl_drawpatch& source);
    // Whether the two pieces can share one patch: the same shader hint, textures (compared entry by entry),
    // uniforms and vertex layout. Names, material names, the weld flag and the kind mask do not count.
    bool CanMergeWith(const qzxgl_drawpatch& other) const;

    // Welds a triangle list over vertices of f floats into distinct vertices and indices (appended to the
    // outputs): triangles with a repeated index, repeats of an earlier triangle in any rotation and triangles whose
    // corners weld together are dropped; vertices keep the order of their first use. Floats match when neither
    // is less or greater, so 0 and −0 weld. Indices past the vertex count are left out.
    static void WeldVertices(const qzlist<float>& vertices, uint64_t vertexCount, uint32_t f,
                             const qzlist<uint32_t>& indices, qzlist<float>& outVertices, qzlist<uint32_t>& outIndices);

    // Floats per vertex (0 when the layout is not built).
    uint32_t GetFloatsPerVertex() const { return vertex_format.stride / 4; }

    qzstring_u8 name;                // becomes the patch name
    qzxglvertexformat vertex_format; // finished by the builder
    uint8_t weld = 0;                // non-zero: weld duplicate vertices when the patch is built
    qzlist<float> vertices;          // stride / 4 floats per vertex
    qzlist<uint32_t> indices;        // triangle list
    qzstring_u8 material_name;       // of the material to find or create
    qzstring_u8 shader_hint;         // as the material's
    qzlist<qz_qztexture_index_pair> texture_list;
    qzlist<qz_shader_fixed_uniform> uniform_list;
};

// The 64-bit hash of f floats: each float's four bytes (all zero for +0, −0 and NaN, so floats that weld share
// a bucket) hashed by FNV-1a 64 and folded into a seed starting at 0 by the combine step of core/memory/qzhash.h.
uint64_t qzxgl_HashVertex(const float* floats, uint32_t f);

// Two uniform lists with the same names and values in the same order (values that are neither less nor greater).
bool qzxgl_UniformsEqual(const qzlist<qz_shader_fixed_uniform>& a, const qzlist<qz_shader_fixed_uniform>& b);
