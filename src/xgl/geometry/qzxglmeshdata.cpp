/*
 * Gathers the vertices and indices of patches that share a layout into common buffers, then closes
 * those buffers for drawing. Adding a patch appends its data, records where it lies as a draw
 * range and hands the patch a shared reference with the index of that range; a failed append cuts
 * the lists back to their former sizes. The optimisation comes after the last patch: it may pack
 * the normals in place, then settles the index width and looks for restart indices. The source
 * lists must stay until then, since it reads them both.
 */
#include "xgl/geometry/qzxglmeshdata.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer.h"
#include "xgl/geometry/qzxglpatch.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kPackedNormalBytes = 4;
constexpr uint32_t kFloatNormalBytes = 12;
constexpr uint32_t kMaxPackedNormalOffset = 128; // bytes

// Truncates rather than rounds, so 0.5 gives 255. A negative value becomes the two's complement of
// its magnitude, cut to 10 bits: -1 gives 511, then 0xFE01, then 0x201.
uint32_t PackComponent(float c)
{
    // A NaN would pass both clamp comparisons unchanged, and converting it to an integer is
    // undefined, so it is packed as 0.
    if (std::isnan(c))
    {
        return 0;
    }
    const float clamped = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    uint32_t v = uint32_t(std::fabs(clamped) * 511.0f);
    if (clamped < 0.0f)
    {
        v = (v ^ 0xFFFFu) + 1u;
    }
    return v & 0x3FFu;
}

// True when the patch's floats lie exactly as the format's bytes do, so whole vertices copy at once.
bool IsDenseLayout(const qzxglpatch& patch, const qzxglvertexformat& format)
{
    // The patch counts in floats, the format in bytes. A position at float 0 and a normal at float
    // 3 with a vf_size of 6 match a stride of 24; with two unused floats more the stored vertex
    // takes 32 bytes and has to be gathered.
    if (uint64_t(patch.vf_size) * 4u != format.stride)
    {
        return false;
    }
    for (uint64_t i = 0; i < format.count; ++i)
    {
        const uint32_t word = format.attributes[i];
        if (int64_t(patch.vertex_attrib_offset[qzxglvertexformat::GetKind(word)]) * 4 !=
            qzxglvertexformat::GetByteOffset(word))
        {
            return false;
        }
    }
    return true;
}

// Appends the patch's whole vertices in the format's layout. A float layout with gaps between its attributes is
// gathered attribute by attribute, since the format packs them without gaps.
bool AppendVertices(qzxglmeshdata& meshData, const qzxglpatch& patch, uint64_t vertexCount)
{
    const qzxglvertexformat& format = meshData.vertex_format;
    const uint64_t start = meshData.vertex_bytes.count;
    const uint64_t bytes = vertexCount * format.stride;
    if (bytes == 0)
    {
        return true;
    }
    meshData.vertex_bytes.Resize(start + bytes);
    // A Resize that could not get its memory shows in the count; the caller then restores the old
    // size.
    if (meshData.vertex_bytes.count != start + bytes)
    {
        return false;
    }
    uint8_t* out = meshData.vertex_bytes.data + start;
    if (IsDenseLayout(patch, format))
    {
        std::memcpy(out, patch.vertices.data, bytes);
        return true;
    }
    for (uint64_t v = 0; v < vertexCount; ++v)
    {
        const float* vertex = patch.vertices.data + v * uint64_t(patch.vf_size);
        uint8_t* target = out + v * format.stride;
        for (uint64_t i = 0; i < format.count; ++i)
        {
            const uint32_t word = format.attributes[i];
            const int32_t offset = patch.vertex_attrib_offset[qzxglvertexformat::GetKind(word)];
            std::memcpy(target + qzxglvertexformat::GetByteOffset(word), vertex + offset,
                        qzxglvertexformat::GetAttributeBytes(word));
        }
    }
    return true;
}

// Makes the indices count from the start of the shared vertices: with a shift of 100, 0 1 2 become
// 100 101 102. The restart index is a marker and not a vertex, so it stays as it is.
bool AppendIndices(qzxglmeshdata& meshData, const qzlist<uint32_t>& source, uint32_t shift)
{
    const uint64_t start = meshData.indices.count;
    meshData.indices.Resize(start + source.count);
    if (meshData.indices.count != start + source.count)
    {
        return false;
    }
    uint32_t* out = meshData.indices.data + start;
    for (uint64_t i = 0; i < source.count; ++i)
    {
        const uint32_t index = source.data[i];
        out[i] = index == qzxglmeshdata::kRestartIndex ? index : index + shift;
    }
    return true;
}

// Finds the float3 normal that may be packed; -1 when there is none.
int64_t FindPackableNormal(const qzxglvertexformat& format)
{
    for (uint64_t i = 0; i < format.count; ++i)
    {
        const uint32_t word = format.attributes[i];
        if (qzxglvertexformat::GetKind(word) == qzxglpatch::kKindNormal &&
            qzxglvertexformat::GetComponentType(word) == qzxglvertexformat::kTypeFloat &&
            qzxglvertexformat::GetComponents(word) == 3)
        {
            // The first float3 normal decides: when it lies too far into the vertex the result is
            // -1 and no later attribute is tried.
            return qzxglvertexformat::GetByteOffset(word) < kMaxPackedNormalOffset ? int64_t(i) : -1;
        }
    }
    return -1;
}

// Shrinks the normal from 12 bytes to 4, so a stride of 32 becomes 24; with the normal at byte 12,
// what followed it at byte 24 moves to byte 16. The stride must be at least 12, which the caller
// checks.
void PackNormals(qzxglmeshdata& meshData, uint64_t wordIndex)
{
    qzxglvertexformat& format = meshData.vertex_format;
    const uint32_t oldStride = format.stride;
    const uint32_t offset = qzxglvertexformat::GetByteOffset(format.attributes[wordIndex]);
    const uint32_t newStride = oldStride - (kFloatNormalBytes - kPackedNormalBytes);
    const uint64_t vertexCount = meshData.vertex_bytes.count / oldStride;
    uint8_t* bytes = meshData.vertex_bytes.data;
    // In place, front to back: each vertex moves towards the start, never over bytes still to be read.
    for (uint64_t v = 0; v < vertexCount; ++v)
    {
        const uint8_t* source = bytes + v * oldStride;
        uint8_t* target = bytes + v * newStride;
        float normal[3];
        // Read out before anything is written: in vertex 0 source and target are the same bytes,
        // and the packed word lands on the normal.
        std::memcpy(normal, source + offset, sizeof(normal));
        std::memmove(target, source, offset);
        const uint32_t packed = qzxglmeshdata_PackNormal(normal[0], normal[1], normal[2]);
        const uint8_t word[4] = {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), uint8_t(packed >> 24)};
        std::memcpy(target + offset, word, sizeof(word));
        std::memmove(target + offset + kPackedNormalBytes, source + offset + kFloatNormalBytes,
                     oldStride - offset - kFloatNormalBytes);
    }
    meshData.vertex_bytes.Resize(vertexCount * newStride);
    const uint32_t word = format.attributes[wordIndex];
    // Keeps the lowest and the highest byte of the word and replaces the component type and count
    // between them. The stride has changed as well, so the format has to be finished again.
    format.attributes[wordIndex] =
        (word & 0xFF0000FFu) | uint32_t(qzxglvertexformat::kTypePacked1010102) << 8 | uint32_t(4) << 16;
    format.Finish();
}
} // namespace

qzxglmeshdata::~qzxglmeshdata()
{
    renderer_mesh.Reset();
}

// The draw ranges, the vertex format and the index width stay, so the patches can still find their
// part.
void qzxglmeshdata::FreeSourceData()
{
    vertex_bytes.FreeAll();
    indices.FreeAll();
}

// x takes bits 0 to 9, y 10 to 19 and z 20 to 29: (0, 0, 1) gives 511 << 20, which is 0x1FF00000.
uint32_t qzxglmeshdata_PackNormal(float x, float y, float z)
{
    return PackComponent(x) | PackComponent(y) << 10 | PackComponent(z) << 20;
}

bool qzxglmeshdata_AddPatch(qzxglpatch& patch, std::shared_ptr<qzxglmeshdata>& holder, bool baseVertex)
{
    if (patch.mesh_data || !patch.IsValid())
    {
        return false;
    }
    const qzxglvertexformat& format = patch.GetVertexFormat();
    // New mesh data stays in this local until everything has been appended, so a failure leaves
    // the holder empty.
    std::shared_ptr<qzxglmeshdata> created;
    if (!holder)
    {
        created = std::make_shared<qzxglmeshdata>();
        created->vertex_format = format;
    }
    else if (!holder->vertex_format.IsSameLayout(format))
    {
        return false;
    }
    qzxglmeshdata& meshData = created ? *created : *holder;
    // By now the normals may be packed and the index width settled, so further float vertices or
    // larger indices would not fit.
    if (meshData.optimised)
    {
        qzsysdebug::Debug(true, "qzxgl",
                          "(never call _AddPatch after OptimizeVertexFormatAndIndexList has been called!)\n");
        return false;
    }

    const bool strip = !patch.strip_index_list.IsEmpty();
    const qzlist<uint32_t>& source = strip ? patch.strip_index_list : patch.index_list;
    const uint64_t vertexCount = patch.GetVertexCount();
    const uint32_t stride = meshData.vertex_format.stride;
    qzxgldrawrange range;
    // A raw pointer back to the owner: a shared one would form a cycle and keep the mesh data
    // alive for good.
    range.mesh_data = &meshData;
    range.vertex_count = uint32_t(vertexCount);
    range.index_count = uint32_t(source.count);
    // Taken before the append, so it is the number of vertices already there; 96 bytes at a stride
    // of 32 give 3.
    range.first_vertex = stride == 0 ? 0u : uint32_t(meshData.vertex_bytes.count / stride);
    range.first_index = uint32_t(meshData.indices.count);
    range.primitive = strip ? 2 : 1;
    for (uint64_t i = 0; strip && i < source.count && range.restart == 0; ++i)
    {
        range.restart = source.data[i] == qzxglmeshdata::kRestartIndex ? 1 : 0;
    }

    // The sizes to return to on failure. The range is pushed last, so a failed append leaves no
    // range behind.
    const uint64_t vertexBytes = meshData.vertex_bytes.count;
    const uint64_t indexCount = meshData.indices.count;
    if (!AppendVertices(meshData, patch, vertexCount) ||
        !AppendIndices(meshData, source, baseVertex ? 0u : range.first_vertex) ||
        meshData.draw_ranges.PushBack(range) == nullptr)
    {
        qzsysdebug::Debug(true, "qzxgl", "(out of memory adding patch '%s' to its mesh data)\n", patch.name);
        meshData.vertex_bytes.Resize(vertexBytes);
        meshData.indices.Resize(indexCount);
        return false;
    }
    if (created)
    {
        holder = std::move(created);
    }
    patch.mesh_data = holder;
    // An index stays right when the list of ranges grows and moves its elements.
    patch.draw_range_index = int32_t(meshData.draw_ranges.count - 1);
    return true;
}

void OptimizeVertexFormatAndIndexList(qzxglmeshdata& meshData)
{
    // Without a current renderer the normals stay floats.
    const qzrenderer* renderer = qzrenderer::GetCurrent();
    OptimizeVertexFormatAndIndexList(meshData, renderer != nullptr && renderer->gl_HasPackedVertexFormat());
}

void OptimizeVertexFormatAndIndexList(qzxglmeshdata& meshData, bool packNormals)
{
    if (meshData.optimised)
    {
        return;
    }
    const int64_t normalWord = FindPackableNormal(meshData.vertex_format);
    if (normalWord >= 0 && packNormals && meshData.vertex_format.stride >= kFloatNormalBytes)
    {
        PackNormals(meshData, uint64_t(normalWord));
    }
    uint32_t indexSize = 2;
    uint8_t restart = 0;
    // The restart index takes no part in the width test, as its value alone would force 4 bytes.
    // Shifted indices count over all patches, so they may pass 0xFFFF where those of a single
    // patch would not.
    for (const uint32_t index : meshData.indices)
    {
        if (index == qzxglmeshdata::kRestartIndex)
        {
            restart = 1;
        }
        else if (index > 0xFFFFu)
        {
            indexSize = 4;
        }
    }
    // Tells the renderer the width to use; the list itself keeps its 32-bit elements.
    meshData.index_size = indexSize;
    meshData.restart_present = restart;
    meshData.optimised = 1;
}
