#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"
#include "physics/visual/qzxglbounds.h"
#include "renderer/qzxglvertexformat.h"

#include <cstdint>
#include <memory>

class qzxglmaterial;
class qzxglmeshdata;
class qzxglshader;
struct qzmatrix4d;

// One draw batch of a geometry: one material, one vertex layout, float vertices and a triangle list or one
// strip. The file's layout fields are trusted by nothing here: every read stays inside the vertex and index
// data, and a layout that does not fit its data is reported once and marks the patch invalid. Stored by value in
// its geometry's patch list, moved, never copied; owns its shader objects. Loading thread, later the drawing
// thread.
class qzxglpatch
{
public:
    QZ_DECLARE_TYPE(qzxglpatch, void, "qzxglpatch");

    static constexpr int kAttributeKinds = 8;
    static constexpr int kKindPosition = 0;
    static constexpr int kKindNormal = 1;
    static constexpr int kKindWidened = 3; // may be widened to four components
    static constexpr int kShaderSlots = 5;
    static constexpr uint32_t kStripRestart = 0xFFFFFFFFu;
    static constexpr int32_t kMaxAttributeSize = 4; // floats

    qzxglpatch() = default;
    explicit qzxglpatch(const qzstring_u8& patchName);
    // Takes over the lists, the name and the shader objects; copies the rest. The source is left empty.
    qzxglpatch(qzxglpatch&& other) noexcept;
    qzxglpatch& operator=(qzxglpatch&& other) noexcept;
    qzxglpatch(const qzxglpatch&) = delete;
    qzxglpatch& operator=(const qzxglpatch&) = delete;
    ~qzxglpatch(); // shader objects last slot first, then the lists

    // Frees the vertex and index lists once the renderer holds their data.
    void FreeSourceData();

    // The layout, built on first use from the attribute sizes and offsets (ordered by offset). A patch whose
    // layout does not fit its data gets an error line and the empty format.
    const qzxglvertexformat& GetVertexFormat();
    // Takes the caller's format and derives the float layout fields and the face count from it. Non-float
    // attributes are logged and still recorded.
    void SetVertexFormat(const qzxglvertexformat& format);
    // Kind 3 becomes four components (zeros appended to each vertex's attribute); false and no change when the
    // kind is absent or does not fit the vertex.
    bool WidenAttribute3();

    // Over vertices first..first + count - 1, clamped to the vertex count; cached bounds are kept.
    void ScalePositions(const qzvector3d& scale, uint64_t first, uint64_t vertexCount);
    // Positions by M (float32 arithmetic), normals by its rotation part and renormalised; a normal that
    // collapses becomes (0, 0, 1).
    void TransformVertices(const qzmatrix4d& transform, uint64_t first, uint64_t vertexCount);

    // Appends every vertex position; false when memory ran out.
    bool AppendPositions(qzlist<qzvector3d>& positions) const;
    // Appends the triangles as index triples plus base: the triangle list when there is one, else the strip
    // (restarts and parity as drawn). False when memory ran out.
    bool AppendTriangles(qzlist<uint32_t>& triangles, uint32_t base) const;
    // Sphere and box of the positions, each computed on first request.
    void GetBounds(qzvector3d& centre, double& radius, qzvector3d& minimum, qzvector3d& maximum);
    void ResetBounds();

    // Why the layout does not fit the data, or null when it does.
    const char* FindLayoutFault() const;
    // False when FindLayoutFault finds a fault; the first call that finds one logs it.
    bool IsValid();
    // Deletes the slot's shader object, stores the new one and loads it; the slot's id becomes the bound program
    // (all ones when none could be built), 0 for a null object.
    void SetShader(int slot, qzxglshader* shader);

    uint64_t GetVertexCount() const { return vf_size > 0 ? vertices.count / uint64_t(vf_size) : 0; }

    // num_faces, but never more than the triangle list holds.
    uint64_t GetTriangleCount() const;
    // First float of the kind's attribute, or -1 when it is absent or three floats from it leave the vertex.
    int32_t GetVectorOffset(int kind) const;

    // The file's fields.
    uint32_t num_faces = 0;
    int32_t material_id = -1;
    int32_t vf_size = 0; // floats per vertex
    int32_t vertex_attrib_size[kAttributeKinds] = {};
    int32_t vertex_attrib_offset[kAttributeKinds] = {-1, -1, -1, -1, -1, -1, -1, -1};
    qzlist<float> vertices;
    qzlist<uint32_t> index_list;
    qzlist<uint32_t> strip_index_list; // kStripRestart restarts the strip

    qzstring_u8 name;                        // empty for loaded patches
    qzxglmaterial* material = nullptr;       // the scene's material at material_id; not owned
    qzxglshader* shaders[kShaderSlots] = {}; // owned
    uint32_t shader_ids[kShaderSlots] = {};  // bound program per slot, 0 when empty
    uint8_t transparent = 0;
    std::shared_ptr<qzxglmeshdata> mesh_data; // shared with the patches of its layout; none until shared
    int32_t draw_range_index = 0;             // this patch's range in its shared mesh data

private:
    void ReleaseShaders();
    void BuildVertexFormat();
    void ComputeSphere();
    void ComputeBox();

    qzxglvertexformat m_VertexFormat;
    bool m_LayoutChecked = false;
    bool m_LayoutValid = true;
    qzxglbounds m_Bounds;
};

// True when the first texture of the patch's material holds one of the texture types with alpha (not the float
// ones).
bool qzxgl_HasAlphaTexture(const qzxglpatch& patch);
// The same test on a material; false for null.
bool qzxgl_HasAlphaTexture(const qzxglmaterial* material);
