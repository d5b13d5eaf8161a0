/*
 * Keeps one patch of a mesh: interleaved float vertices, a triangle list or strip, and tables
 * giving the offset and size of each attribute in floats. The byte-based vertex format, the
 * validity of the layout and the bounds are derived from these on demand and cached. Code that
 * changes the tables must therefore clear the cached format and the layout check, as
 * WidenAttribute3 does. The vertex edits leave the cached bounds alone, so ResetBounds has to
 * follow them before GetBounds can give new values. The patch owns its shaders, shares its mesh
 * data and merely points to its material.
 */
#include "xgl/geometry/qzxglpatch.h"

#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzminiball.h"
#include "core/numerics/qzvector3f.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/textures/qztexture.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr float kCollapsedNormal = 1.1920929e-07f; // float epsilon: shorter normals have no direction left

// One present attribute while the format is built.
struct layout_entry
{
    int32_t offset = 0; // floats
    int32_t size = 0;
    int kind = 0;
};
} // namespace

// Declares the stored geometry and its layout; the name, the material pointer, the shaders, the
// mesh data and the cached values are left out.
void qzxglpatch::DeclareMembers(qztype& type)
{
    using C = qzxglpatch;
    type.AddMember(qzmember_Declare("num_faces", &C::num_faces));
    type.AddMember(qzmember_Declare("material_id", &C::material_id));
    type.AddMember(qzmember_Declare("vf_size", &C::vf_size));
    type.AddMember(qzmember_Declare("vertex_attrib_size", &C::vertex_attrib_size));
    type.AddMember(qzmember_Declare("vertex_attrib_offset", &C::vertex_attrib_offset));
    type.AddMember(qzmember_Declare("vertices", &C::vertices));
    type.AddMember(qzmember_Declare("index_list", &C::index_list));
    type.AddMember(qzmember_Declare("strip_index_list", &C::strip_index_list));
}

QZ_REGISTER_TYPE(qzxglpatch);

qzxglpatch::qzxglpatch(const qzstring_u8& patchName)
    : name(patchName)
{
}

// The assignment first destroys what the shader slots hold, so they must start out null.
qzxglpatch::qzxglpatch(qzxglpatch&& other) noexcept
{
    *this = std::move(other);
}

qzxglpatch& qzxglpatch::operator=(qzxglpatch&& other) noexcept
{
    // Without this test a self-assignment would destroy the patch's own shaders and free its
    // lists.
    if (this == &other)
    {
        return *this;
    }
    ReleaseShaders();
    num_faces = other.num_faces;
    material_id = other.material_id;
    vf_size = other.vf_size;
    std::copy(std::begin(other.vertex_attrib_size), std::end(other.vertex_attrib_size), vertex_attrib_size);
    std::copy(std::begin(other.vertex_attrib_offset), std::end(other.vertex_attrib_offset), vertex_attrib_offset);
    // Freed before the swap, so the other patch is left with empty lists and not with this one's
    // old data.
    vertices.FreeAll();
    index_list.FreeAll();
    strip_index_list.FreeAll();
    vertices.Swap(other.vertices);
    index_list.Swap(other.index_list);
    strip_index_list.Swap(other.strip_index_list);
    name = std::move(other.name);
    other.name = qzstring_u8();
    material = other.material;
    for (int i = 0; i < kShaderSlots; ++i)
    {
        // Ownership moves with the pointer; were it left in the other patch, both destructors
        // would destroy the same shader.
        shaders[i] = std::exchange(other.shaders[i], nullptr);
        shader_ids[i] = std::exchange(other.shader_ids[i], 0u);
    }
    transparent = other.transparent;
    mesh_data = std::move(other.mesh_data);
    other.mesh_data.reset();
    draw_range_index = other.draw_range_index;
    m_VertexFormat = other.m_VertexFormat;
    m_LayoutChecked = other.m_LayoutChecked;
    m_LayoutValid = other.m_LayoutValid;
    m_Bounds = other.m_Bounds;
    return *this;
}

qzxglpatch::~qzxglpatch()
{
    mesh_data.reset();
    ReleaseShaders();
}

// Clears the slots as it goes, so a later call does not destroy a shader twice.
void qzxglpatch::ReleaseShaders()
{
    for (int i = kShaderSlots - 1; i >= 0; --i)
    {
        qzmemory_Destroy(shaders[i]);
        shaders[i] = nullptr;
        shader_ids[i] = 0;
    }
}

// Takes ownership of the shader. The slot's old shader is destroyed first, so the new one must be
// a different object, and the slot must lie below kShaderSlots.
void qzxglpatch::SetShader(int slot, qzxglshader* shader)
{
    qzmemory_Destroy(shaders[slot]);
    shaders[slot] = shader;
    shader_ids[slot] = 0;
    if (shader != nullptr)
    {
        // The program id is read after loading and kept beside the pointer; an empty slot has id
        // 0.
        shader->Load();
        shader_ids[slot] = shader->GetBoundProgramId();
    }
}

// The face count and the layout tables stay, but GetTriangleCount gives 0 from here on. Bounds
// that are still wanted have to be computed before, since they are read from the vertices.
void qzxglpatch::FreeSourceData()
{
    vertices.FreeAll();
    index_list.FreeAll();
    strip_index_list.FreeAll();
}

// Gives the text of the first fault found, or null when there is none. A negative offset or a size
// of 0 or less marks an attribute as absent and is no fault.
const char* qzxglpatch::FindLayoutFault() const
{
    uint32_t strideBytes = 0;
    for (int k = 0; k < kAttributeKinds; ++k)
    {
        const int32_t size = vertex_attrib_size[k];
        const int32_t offset = vertex_attrib_offset[k];
        if (offset < 0 || size <= 0)
        {
            continue;
        }
        if (size > kMaxAttributeSize)
        {
            return "attribute size above 4";
        }
        // Widened to 64 bits so that a huge offset cannot overflow the sum.
        if (int64_t(offset) + size > vf_size)
        {
            return "attribute beyond the vertex size";
        }
        // Adds up the attributes without the gaps between them, as the format packs them: sizes 3,
        // 3 and 2 give 32 bytes even when vf_size is larger than 8.
        strideBytes += 4u * uint32_t(size);
    }
    if (strideBytes > qzxglvertexformat::kMaxStride)
    {
        return "vertex stride above 255 bytes";
    }
    // Counts the triangle list alone, so a patch that has just a strip must have a face count of
    // 0.
    if (uint64_t(num_faces) > index_list.count / 3)
    {
        return "face count above the index count";
    }
    return nullptr;
}

// The check runs once and its result is kept, so a fault is logged once and not on each call. A
// change to the layout has to clear m_LayoutChecked to have it tested again.
bool qzxglpatch::IsValid()
{
    if (!m_LayoutChecked)
    {
        m_LayoutChecked = true;
        const char* fault = FindLayoutFault();
        m_LayoutValid = fault == nullptr;
        if (fault != nullptr)
        {
            qzsysdebug::Debug(true, "qzxgl", "(invalid patch '%s': %s)\n", name, fault);
        }
    }
    return m_LayoutValid;
}

// The smaller of the two counts, so reading three indices a triangle stays inside the list: 10
// faces with 24 indices give 8.
uint64_t qzxglpatch::GetTriangleCount() const
{
    return std::min(uint64_t(num_faces), index_list.count / 3);
}

// Makes sure that three floats can be read at the offset, which the callers do whatever size the
// attribute declares. With a vf_size of 8 an offset of 5 passes, while 6 gives -1 like an absent
// attribute.
int32_t qzxglpatch::GetVectorOffset(int kind) const
{
    const int32_t offset = vertex_attrib_offset[kind];
    if (offset < 0 || vertex_attrib_size[kind] <= 0 || int64_t(offset) + 3 > vf_size)
    {
        return -1;
    }
    return offset;
}

// Built at the first request. For an invalid patch the format returned is not built.
const qzxglvertexformat& qzxglpatch::GetVertexFormat()
{
    if (!m_VertexFormat.IsBuilt() && IsValid())
    {
        BuildVertexFormat();
    }
    return m_VertexFormat;
}

// Needs a layout that passed IsValid, which keeps the sizes within 4. Attributes at floats 0, 3
// and 5 enter the format in that order, whatever their kinds.
void qzxglpatch::BuildVertexFormat()
{
    m_VertexFormat.Clear();
    layout_entry entries[kAttributeKinds];
    int count = 0;
    for (int k = 0; k < kAttributeKinds; ++k)
    {
        if (vertex_attrib_offset[k] >= 0 && vertex_attrib_size[k] > 0)
        {
            entries[count++] = layout_entry{vertex_attrib_offset[k], vertex_attrib_size[k], k};
        }
    }
    // The stored vertex holds the attributes in offset order, so the format follows that order.
    std::stable_sort(entries, entries + count,
                     [](const layout_entry& a, const layout_entry& b) { return a.offset < b.offset; });
    for (int i = 0; i < count; ++i)
    {
        m_VertexFormat.AddAttribute(uint8_t(entries[i].kind), qzxglvertexformat::kTypeFloat, uint8_t(entries[i].size));
    }
    if (!m_VertexFormat.Finish())
    {
        m_VertexFormat.Clear();
    }
}

// Derives the tables from the format, the reverse of BuildVertexFormat. The vertices are not
// converted, so they must already lie in this layout, and the index list must be filled before,
// since the face count comes from it.
void qzxglpatch::SetVertexFormat(const qzxglvertexformat& format)
{
    m_VertexFormat = format;
    if (!m_VertexFormat.Finish())
    {
        qzsysdebug::Debug(true, "qzxgl", "(invalid patch '%s': vertex stride above 255 bytes)\n", name);
        m_VertexFormat.Clear();
    }
    num_faces = uint32_t(std::min<uint64_t>(index_list.count / 3, UINT32_MAX));
    vf_size = 0;
    std::fill(std::begin(vertex_attrib_size), std::end(vertex_attrib_size), 0);
    std::fill(std::begin(vertex_attrib_offset), std::end(vertex_attrib_offset), -1);
    for (uint64_t i = 0; i < m_VertexFormat.count; ++i)
    {
        const uint32_t word = m_VertexFormat.attributes[i];
        if (qzxglvertexformat::GetComponentType(word) != qzxglvertexformat::kTypeFloat)
        {
            qzsysdebug::Debug(true, "qzxgl",
                              "(patch '%s' -> do not use non float data type when creating qzxglpatch!)\n", name);
        }
        const int kind = qzxglvertexformat::GetKind(word) % kAttributeKinds;
        // vf_size serves as the running offset: components 3, 3 and 2 get the offsets 0, 3 and 6
        // and leave it at 8.
        vertex_attrib_offset[kind] = vf_size;
        vertex_attrib_size[kind] = qzxglvertexformat::GetComponents(word);
        vf_size += qzxglvertexformat::GetComponents(word);
    }
    // The tables are new, so an earlier verdict no longer holds.
    m_LayoutChecked = false;
}

// Pads the attribute with zeros to four floats. With offset 6, size 2 and a vf_size of 10, n is 2:
// floats 0 to 7 are copied, two zeros follow, then floats 8 and 9, and the vertex grows to 12. An
// attribute that has four already passes through unchanged. Mesh data made earlier has its own
// copy and keeps the old layout.
bool qzxglpatch::WidenAttribute3()
{
    const int32_t a = vertex_attrib_offset[kKindWidened];
    const int32_t b = vertex_attrib_size[kKindWidened];
    if (a < 0 || b <= 0 || b > kMaxAttributeSize || int64_t(a) + b > vf_size)
    {
        return false;
    }
    const int32_t n = kMaxAttributeSize - b;
    const uint64_t vertexCount = GetVertexCount();
    const uint64_t oldSize = uint64_t(vf_size);
    const uint64_t newSize = oldSize + uint64_t(n);
    qzlist<float> widened;
    widened.Reserve(vertexCount * newSize);
    for (uint64_t v = 0; v < vertexCount; ++v)
    {
        const float* source = vertices.data + v * oldSize;
        for (uint64_t i = 0; i < uint64_t(a + b); ++i)
        {
            widened.PushBack(source[i]);
        }
        for (int32_t i = 0; i < n; ++i)
        {
            widened.PushBack(0.0f);
        }
        for (uint64_t i = uint64_t(a + b); i < oldSize; ++i)
        {
            widened.PushBack(source[i]);
        }
    }
    // One test stands for all the appends above: a failed one leaves the count short, and the
    // patch has not been touched yet.
    if (widened.count != vertexCount * newSize)
    {
        return false;
    }
    vertices.Swap(widened);
    widened.FreeAll();
    for (int k = 0; k < kAttributeKinds; ++k)
    {
        // Attributes stored behind the widened one move back by the inserted floats; those before
        // it keep their place.
        if (k != kKindWidened && vertex_attrib_offset[k] > a)
        {
            vertex_attrib_offset[k] += n;
        }
    }
    vertex_attrib_size[kKindWidened] = kMaxAttributeSize;
    vf_size += n;
    // Cleared first, because GetVertexFormat rebuilds only a format that is not built.
    m_VertexFormat.Clear();
    m_LayoutChecked = false;
    GetVertexFormat();
    return true;
}

// Scales a run of vertices and leaves the normals alone. A run reaching past the end is cut, and
// one that starts there does nothing.
void qzxglpatch::ScalePositions(const qzvector3d& scale, uint64_t first, uint64_t vertexCount)
{
    const int32_t offset = GetVectorOffset(kKindPosition);
    const uint64_t total = GetVertexCount();
    if (offset < 0 || first >= total)
    {
        return;
    }
    // Limits the count before adding, so a very large vertexCount cannot wrap around.
    const uint64_t last = first + std::min(vertexCount, total - first);
    const float sx = float(scale.x);
    const float sy = float(scale.y);
    const float sz = float(scale.z);
    for (uint64_t v = first; v < last; ++v)
    {
        float* p = vertices.data + v * uint64_t(vf_size) + uint64_t(offset);
        p[0] *= sx;
        p[1] *= sy;
        p[2] *= sz;
    }
}

// The matrix is stored by columns with the translation in elements 12 to 14; the bottom row is not
// used. Normals take the 3x3 part without the translation and are brought back to unit length, so
// a positive uniform scale leaves no trace in them.
void qzxglpatch::TransformVertices(const qzmatrix4d& transform, uint64_t first, uint64_t vertexCount)
{
    const int32_t position = GetVectorOffset(kKindPosition);
    const int32_t normal = GetVectorOffset(kKindNormal);
    const uint64_t total = GetVertexCount();
    if ((position < 0 && normal < 0) || first >= total)
    {
        return;
    }
    float m[16];
    for (int i = 0; i < 16; ++i)
    {
        m[i] = float(transform.m[i]);
    }
    const uint64_t last = first + std::min(vertexCount, total - first);
    for (uint64_t v = first; v < last; ++v)
    {
        float* vertex = vertices.data + v * uint64_t(vf_size);
        if (position >= 0)
        {
            float* p = vertex + position;
            // Copied first, since the lines below overwrite the components they still need.
            const float x = p[0];
            const float y = p[1];
            const float z = p[2];
            p[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
            p[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
            p[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
        }
        if (normal >= 0)
        {
            float* n = vertex + normal;
            const float x = m[0] * n[0] + m[4] * n[1] + m[8] * n[2];
            const float y = m[1] * n[0] + m[5] * n[1] + m[9] * n[2];
            const float z = m[2] * n[0] + m[6] * n[1] + m[10] * n[2];
            const float length = std::sqrt(x * x + y * y + z * z);
            // A normal that collapsed, or whose length is NaN, fails this test and becomes (0, 0,
            // 1) instead of being divided by almost nothing.
            if (length > kCollapsedNormal)
            {
                n[0] = x / length;
                n[1] = y / length;
                n[2] = z / length;
            }
            else
            {
                n[0] = 0.0f;
                n[1] = 0.0f;
                n[2] = 1.0f;
            }
        }
    }
}

// A patch without positions appends nothing and still succeeds. After a failure the positions
// appended so far remain in the list.
bool qzxglpatch::AppendPositions(qzlist<qzvector3d>& positions) const
{
    const int32_t offset = GetVectorOffset(kKindPosition);
    if (offset < 0)
    {
        return true;
    }
    const uint64_t total = GetVertexCount();
    positions.Reserve(positions.count + total);
    for (uint64_t v = 0; v < total; ++v)
    {
        const float* p = vertices.data + v * uint64_t(vf_size) + uint64_t(offset);
        if (positions.PushBack(qzvector3d{p[0], p[1], p[2]}) == nullptr)
        {
            return false;
        }
    }
    return true;
}

// Takes the triangle list when there is one and unrolls the strip otherwise, whereas the mesh data
// prefers the strip. The base is added to each index, so that triangles of several patches can
// refer to one joined list of positions.
bool qzxglpatch::AppendTriangles(qzlist<uint32_t>& triangles, uint32_t base) const
{
    const auto append = [&triangles, base](uint32_t a, uint32_t b, uint32_t c)
    {
        return triangles.PushBack(a + base) != nullptr && triangles.PushBack(b + base) != nullptr &&
               triangles.PushBack(c + base) != nullptr;
    };
    if (!index_list.IsEmpty())
    {
        const uint64_t count = GetTriangleCount();
        triangles.Reserve(triangles.count + 3 * count);
        for (uint64_t t = 0; t < count; ++t)
        {
            const uint32_t* i = index_list.data + 3 * t;
            if (!append(i[0], i[1], i[2]))
            {
                return false;
            }
        }
        return true;
    }
    bool odd = false;
    // Slides a window of three over the strip, flipping every second triangle to keep the winding:
    // 0 1 2 3 gives (0, 1, 2) and (3, 2, 1). Written as i + 2 so that a strip of fewer than three
    // indices gives no window, where count - 2 would wrap.
    for (uint64_t i = 0; i + 2 < strip_index_list.count; ++i)
    {
        const uint32_t c = strip_index_list.data[i];
        const uint32_t d = strip_index_list.data[i + 1];
        const uint32_t e = strip_index_list.data[i + 2];
        // Windows touching a restart are skipped and the winding starts afresh, so 0 1 2, restart,
        // 3 4 5 gives (0, 1, 2) and (3, 4, 5).
        if (c == kStripRestart || d == kStripRestart || e == kStripRestart)
        {
            odd = false;
            continue;
        }
        // A degenerate window is not drawn but still turns the winding of the next one.
        if (c != d && d != e && c != e && !(odd ? append(e, d, c) : append(c, d, e)))
        {
            return false;
        }
        odd = !odd;
    }
    return true;
}

// Needed after the positions change, as GetBounds otherwise returns the earlier values.
void qzxglpatch::ResetBounds()
{
    m_Bounds.Reset();
}

void qzxglpatch::ComputeSphere()
{
    const int32_t offset = GetVectorOffset(kKindPosition);
    // The solver is large (inline node storage); the heap keeps it off the caller's stack.
    qzminiball* ball = qzmemory_Create<qzminiball>();
    // Without positions or without memory for the solver the sphere gets radius 0.
    if (offset < 0 || ball == nullptr)
    {
        qzmemory_Destroy(ball);
        m_Bounds.sphere_centre = qzvector3d{};
        m_Bounds.sphere_radius = 0.0;
        return;
    }
    ball->Compute(vertices.data, GetVertexCount(), uint64_t(vf_size), uint64_t(offset));
    m_Bounds.sphere_centre = ball->GetCentre();
    m_Bounds.sphere_radius = ball->GetRadius();
    qzmemory_Destroy(ball);
}

void qzxglpatch::ComputeBox()
{
    // Extending can only enlarge the box, so it has to start from the reset state; with no
    // positions it stays there.
    m_Bounds.ResetBox();
    const int32_t offset = GetVectorOffset(kKindPosition);
    const uint64_t total = offset < 0 ? 0 : GetVertexCount();
    for (uint64_t v = 0; v < total; ++v)
    {
        const float* p = vertices.data + v * uint64_t(vf_size) + uint64_t(offset);
        m_Bounds.ExtendBox(p[0], p[1], p[2]);
    }
}

// Sphere and box are computed separately, each when it is missing, so repeated calls do not go
// over the vertices again.
void qzxglpatch::GetBounds(qzvector3d& centre, double& radius, qzvector3d& minimum, qzvector3d& maximum)
{
    if (!m_Bounds.IsSphereComputed())
    {
        ComputeSphere();
    }
    if (!m_Bounds.IsBoxComputed())
    {
        ComputeBox();
    }
    centre = m_Bounds.sphere_centre;
    radius = m_Bounds.sphere_radius;
    minimum = m_Bounds.box_min;
    maximum = m_Bounds.box_max;
}

bool qzxgl_HasAlphaTexture(const qzxglpatch& patch)
{
    return qzxgl_HasAlphaTexture(patch.material);
}

bool qzxgl_HasAlphaTexture(const qzxglmaterial* material)
{
    // rgba, the DXT3, DXT5 and DXT1 alpha forms, both PVRTC alpha forms and ETC2 alpha; float RGBA does not count.
    constexpr int32_t kAlphaTypes[] = {2, 11, 12, 13, 17, 19, 22};
    if (material == nullptr || material->texture_list.IsEmpty())
    {
        return false;
    }
    // The first entry alone decides, whatever its channel, and one without a loaded texture counts
    // as having no alpha. The answer can thus change once textures are resolved, or when a removal
    // puts the last entry in first place.
    const qztexture* texture = material->texture_list.data[0].texture.Get();
    return texture != nullptr &&
           std::find(std::begin(kAlphaTypes), std::end(kAlphaTypes), texture->type) != std::end(kAlphaTypes);
}
