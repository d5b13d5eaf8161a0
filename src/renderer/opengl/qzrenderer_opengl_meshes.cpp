// The OpenGL renderer's mesh objects, storage and indirect buffers, compute dispatch, occlusion queries and the
// placeholder command-buffer handle.
#include "core/sys/qzsysdebug.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_buffer.h"
#include "renderer/opengl/qzrenderer_opengl_query.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzrenderer_opengl_vertexarray.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_mesh.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/shaders/qzxglshader.h"

#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr char kMeshesModule[] = "qzrenderer_opengl";
// Used for both the storage and the mapping, because GL only grants a persistent, coherent mapping
// if the storage was created with those bits. Coherent means that writes through the pointer need
// no explicit flush.
constexpr GLbitfield kMeshPersistentFlags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
// Cut to 16 bits this becomes 0xFFFF, which is how Narrow keeps the restart marker as all ones in
// either width.
constexpr uint32_t kRestart = 0xFFFFFFFFu;

// What a buffer's storage allows afterwards.
struct stored
{
    void* mapped = nullptr; // persistent mapping
    bool writable = true;   // immutable storage without flags takes no writes
};

// The storage rules of every buffer made here, for the buffer bound to target.
stored Store(GLenum target, uint64_t bytes, const void* data, bool dynamic, bool persistent, bool bufferStorage)
{
    stored result;
    if (!dynamic)
    {
        if (bufferStorage)
        {
            qzgl().glBufferStorage(target, GLsizeiptr(bytes), data, 0);
            result.writable = false;
        }
        else
        {
            qzgl().glBufferData(target, GLsizeiptr(bytes), data, GL_STATIC_DRAW);
        }
    }
    else if (persistent && bufferStorage)
    {
        qzgl().glBufferStorage(target, GLsizeiptr(bytes), data, kMeshPersistentFlags);
        result.mapped = qzgl().glMapBufferRange(target, 0, GLsizeiptr(bytes), kMeshPersistentFlags);
    }
    else
    {
        qzgl().glBufferData(target, GLsizeiptr(bytes), data, GL_DYNAMIC_DRAW);
    }
    return result;
}

// The indices as the GPU gets them: 16 bits unless some index needs more (forceWide: always 32), the restart
// index kept as all ones.
struct narrowed
{
    uint32_t size = 2;
    bool restart = false;
    std::vector<uint16_t> narrow;
};

// Scans first, then converts. The indices 0, 1, 2, 0xFFFFFFFF, 3 give size 2 with restart set and
// 0xFFFF in the fourth place; a single 70000 in the list makes the size 4. At size 4 the narrow
// list stays empty and the caller uploads its own array.
narrowed Narrow(const uint32_t* indices, uint64_t count, bool forceWide)
{
    narrowed result;
    result.size = forceWide ? 4u : 2u;
    // The scan goes on after a wide index is found, because a restart marker may still follow. The
    // marker is tested first so that its large value doesn't force 32 bits.
    for (uint64_t i = 0; i < count; ++i)
    {
        if (indices[i] == kRestart)
        {
            result.restart = true;
        }
        else if (indices[i] > 0xFFFFu)
        {
            result.size = 4;
        }
    }
    if (result.size == 2)
    {
        result.narrow.resize(count);
        for (uint64_t i = 0; i < count; ++i)
        {
            result.narrow[i] = uint16_t(indices[i]);
        }
    }
    return result;
}

// The mesh sources of one creation.
struct mesh_source
{
    const uint8_t* vertices = nullptr;
    uint64_t vertex_bytes = 0;
    const qzxglvertexformat* format = nullptr;
    uint8_t primitive = 1;
    bool dynamic_vertices = false;
    bool persistent = false;
    const uint32_t* indices = nullptr;
    uint64_t index_count = 0;
    bool dynamic_indices = false;
    bool wide_indices = false; // 32-bit whatever the values
};

// Does the work for every mesh entry point here. The order is fixed: drop the old object, check
// the limits, make the vertex array, fill the buffers, then fill in the mesh record. An early
// return leaves the mesh with no object and zero counts, so nothing of the previous mesh remains
// drawable.
void CreateMeshObject(const qzrenderer_opengl_capabilities& capabilities, const qzstring_u8& name,
                      qzrenderer_mesh& mesh, const mesh_source& source)
{
    // The old object goes first: its destructor corrects the cached bindings.
    mesh.renderer_object.reset();
    mesh.vertex_count = 0;
    mesh.index_count = 0;
    mesh.restart = 0;
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    if (cache == nullptr)
    {
        qzsysdebug::Debug(true, kMeshesModule, "(mesh '%s' created without a renderer)\n", name);
        return;
    }
    // Sizes are kept in 32 bits on the vertex array. Indices are checked at four bytes each
    // because their final width isn't known yet: 1,073,741,823 of them come to 4,294,967,292 bytes
    // and pass, one more is refused.
    if (source.vertex_bytes > std::numeric_limits<uint32_t>::max() ||
        source.index_count * 4u > std::numeric_limits<uint32_t>::max())
    {
        qzsysdebug::Debug(true, kMeshesModule, "(mesh '%s' is too large: %u vertex bytes, %u indices)\n", name,
                          source.vertex_bytes, source.index_count);
        return;
    }
    // The vertex array has to exist before the buffers, since GL stores the element buffer binding
    // and the attribute layout in whichever vertex array is bound.
    auto object = std::make_unique<qzrenderer_opengl_vertexarray>(true);
    const qzxglvertexformat& format = *source.format;
    if (source.vertex_bytes > 0)
    {
        qzgl().glGenBuffers(1, &object->vertex_buffer);
        qzgl().glBindBuffer(GL_ARRAY_BUFFER, object->vertex_buffer);
        // The bind above went straight to GL, so the cache is told here; otherwise a later cached
        // bind could be skipped wrongly.
        cache->array_buffer = object->vertex_buffer;
        const stored storage = Store(GL_ARRAY_BUFFER, source.vertex_bytes, source.vertices, source.dynamic_vertices,
                                     source.persistent, capabilities.buffer_storage);
        object->vertex_buffer_size = uint32_t(source.vertex_bytes);
        object->vertex_pointer = storage.mapped;
        // Immutable storage made without flags refuses later writes, so the object remembers that
        // for its updates.
        object->vertex_static = !storage.writable;
        // Set while the new vertex buffer is still bound to GL_ARRAY_BUFFER, and before the index
        // buffer is made.
        object->SetVertexFormat(format, 0, true);
    }
    // The value for a mesh without indices; the block below replaces it with the width Narrow
    // chose.
    mesh.index_size = 2;
    if (source.index_count > 0)
    {
        const narrowed indices = Narrow(source.indices, source.index_count, source.wide_indices);
        const uint64_t bytes = source.index_count * indices.size;
        // For 16 bits this points into the list owned by indices, which therefore has to stay
        // alive until Store has handed the data to GL.
        const void* data = indices.size == 2 ? static_cast<const void*>(indices.narrow.data()) : source.indices;
        qzgl().glGenBuffers(1, &object->index_buffer);
        // The element binding belongs to the new vertex array, which is bound.
        qzgl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, object->index_buffer);
        cache->element_buffer = object->index_buffer;
        object->element_binding = object->index_buffer;
        const stored storage = Store(GL_ELEMENT_ARRAY_BUFFER, bytes, data, source.dynamic_indices, source.persistent,
                                     capabilities.buffer_storage);
        object->index_buffer_size = uint32_t(bytes);
        object->index_pointer = storage.mapped;
        object->index_static = !storage.writable;
        mesh.index_count = uint32_t(source.index_count);
        mesh.index_size = indices.size;
        mesh.restart = indices.restart ? 1 : 0;
    }
    // Comes after both buffer sizes have been set, so that vertices and indices are both there to
    // be counted.
    object->CountBuffers();
    mesh.vertex_format = format;
    // A stride of 0, possible with an index-only mesh's default format, would divide by zero.
    // Leftover bytes are dropped: 1000 bytes at a stride of 32 make 31 vertices.
    mesh.vertex_count = format.stride > 0 ? uint32_t(source.vertex_bytes / format.stride) : 0u;
    mesh.primitive = source.primitive;
    mesh.name = name;
    mesh.renderer_object = std::move(object);
}

// Null when the mesh has no object or one of another class. The update calls treat that as nothing
// to do, so updating a mesh whose creation failed has no effect.
qzrenderer_opengl_vertexarray* MeshVertexArrayOf(qzrenderer_mesh& mesh)
{
    return dynamic_cast<qzrenderer_opengl_vertexarray*>(mesh.renderer_object.get());
}
} // namespace

// Describes mesh data that carries its own format, indices and mesh record, then builds the record
// through CreateMeshObject. The primitive comes from the first draw range alone, or is 1 when
// there are no ranges.
void qzrenderer_opengl::gl_MeshCreateFromPatch(void*, const qzstring_u8& name, qzxglmeshdata& meshData,
                                               bool dynamicVertices, bool persistentMapping, bool dynamicIndices)
{
    mesh_source source;
    source.vertices = meshData.vertex_bytes.data;
    source.vertex_bytes = meshData.vertex_bytes.count;
    source.format = &meshData.vertex_format;
    source.primitive = meshData.draw_ranges.IsEmpty() ? 1 : meshData.draw_ranges[0].primitive;
    source.dynamic_vertices = dynamicVertices;
    source.persistent = persistentMapping;
    source.indices = meshData.indices.data;
    source.index_count = meshData.indices.count;
    source.dynamic_indices = dynamicIndices;
    // Only optimised data has chosen 16 bits; the rest keeps the width it was built with.
    source.wide_indices = meshData.index_size != 2;
    CreateMeshObject(m_Capabilities, name, meshData.renderer_mesh, source);
    if (meshData.indices.IsEmpty())
    {
        // Overrides the 2 that CreateMeshObject leaves for a mesh without indices. Code that looks
        // at index_size then sees 32 bits, and gl_VertexBufferUpdateRange refuses 16-bit indices
        // for this mesh.
        meshData.renderer_mesh.index_size = 4;
    }
}

// The general form that the four variants below call. It leaves wide_indices off, so the index
// values alone decide between 16 and 32 bits. The lists are only read during the call, because GL
// takes its own copy of the data.
void qzrenderer_opengl::gl_MeshCreate(void*, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                      const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                      uint8_t primitive, bool dynamicVertices, bool persistentMapping,
                                      const qzlist<uint32_t>& indices, bool dynamicIndices)
{
    mesh_source source;
    source.vertices = vertices.data;
    source.vertex_bytes = vertices.count;
    source.format = &format;
    source.primitive = primitive;
    source.dynamic_vertices = dynamicVertices;
    source.persistent = persistentMapping;
    source.indices = indices.data;
    source.index_count = indices.count;
    source.dynamic_indices = dynamicIndices;
    CreateMeshObject(m_Capabilities, name, mesh, source);
}

// Both buffers are static, so where buffer storage is available neither can be written afterwards.
void qzrenderer_opengl::gl_MeshCreateIndexed(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                             const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                             uint8_t primitive, const qzlist<uint32_t>& indices)
{
    gl_MeshCreate(handle, name, mesh, vertices, format, primitive, false, false, indices, false);
}

void qzrenderer_opengl::gl_MeshCreateNonIndexed(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                                const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                                uint8_t primitive)
{
    // The empty temporary list lives until the call returns, which is as long as mesh_source needs
    // its pointer.
    gl_MeshCreate(handle, name, mesh, vertices, format, primitive, false, false, qzlist<uint32_t>(), false);
}

// Fixes the primitive at 1 and has no indices. persistentMapping only counts together with
// dynamicVertices, since Store ignores it for static data.
void qzrenderer_opengl::gl_MeshCreateDynamic(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                             const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                             bool dynamicVertices, bool persistentMapping)
{
    gl_MeshCreate(handle, name, mesh, vertices, format, 1, dynamicVertices, persistentMapping, qzlist<uint32_t>(),
                  false);
}

// With no vertex bytes, no vertex buffer is made and the vertex count is 0. The default format is
// a temporary, but CreateMeshObject copies it into the mesh before it goes away.
void qzrenderer_opengl::gl_MeshCreateIndexOnly(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                               const qzlist<uint32_t>& indices, bool dynamicIndices,
                                               bool persistentMapping)
{
    gl_MeshCreate(handle, name, mesh, qzlist<uint8_t>(), qzxglvertexformat(), 1, false, persistentMapping, indices,
                  dynamicIndices);
}

void qzrenderer_opengl::gl_VertexBufferUpdate(qzrenderer_state*, qzrenderer_mesh& mesh, uint32_t byteOffset,
                                              const void* data, uint32_t byteSize)
{
    if (qzrenderer_opengl_vertexarray* object = MeshVertexArrayOf(mesh))
    {
        object->UpdateVertices(byteOffset, data, byteSize);
    }
}

void qzrenderer_opengl::gl_VertexBufferUpdateRange(qzrenderer_state*, qzrenderer_mesh& mesh, uint32_t byteOffset,
                                                   const void* vertices, uint32_t byteSize, uint32_t firstIndex,
                                                   const qzlist<uint16_t>& indices)
{
    qzrenderer_opengl_vertexarray* object = MeshVertexArrayOf(mesh);
    if (object == nullptr)
    {
        return;
    }
    // The new indices must match the stored width: written over 32-bit indices, two 16-bit values
    // would be read as one. The whole update is dropped, vertices included. An empty index list
    // passes at either width, so vertex-only updates work for any mesh.
    if (!indices.IsEmpty() && mesh.index_size != 2)
    {
        qzsysdebug::Debug(true, kMeshesModule, "(16-bit index update of mesh '%s' with 32-bit indices ignored)\n",
                          mesh.name);
        return;
    }
    object->Update(byteOffset, vertices, byteSize, firstIndex, uint32_t(indices.count), indices.data);
}

void qzrenderer_opengl::gl_IndexBufferUpdate(qzrenderer_state* ctx, qzrenderer_mesh& mesh, uint32_t firstIndex,
                                             const qzlist<uint16_t>& indices)
{
    // Passes no vertex data and a byte size of 0, so the index part and its width check are shared
    // with the combined update.
    gl_VertexBufferUpdateRange(ctx, mesh, 0, nullptr, 0, firstIndex, indices);
}

// Capacity counts draw records, not bytes. The previous buffer is dropped first, so after a false
// return the caller holds null and not the old buffer.
bool qzrenderer_opengl::gl_IndirectBufferCreate(const qzstring_u8& name, std::unique_ptr<qzrenderer_resource>& buffer,
                                                uint32_t capacity, bool dynamicData)
{
    buffer.reset();
    // Without the multi-draw entry point no draw could read the commands; the caller takes its other path.
    if (qzgl().glMultiDrawElementsIndirect == nullptr)
    {
        return false;
    }
    // Capacity is widened before the multiplication so that the byte size is computed in 64 bits.
    auto created = std::make_unique<qzrenderer_opengl_buffer>(
        name, GL_DRAW_INDIRECT_BUFFER, uint64_t(capacity) * sizeof(qzrenderer_indirectdraw), dynamicData);
    created->Create(m_Capabilities.buffer_storage);
    buffer = std::move(created);
    return true;
}

void qzrenderer_opengl::gl_IndirectBufferUpdate(qzrenderer_state*, qzrenderer_resource& buffer,
                                                const qzlist<qzrenderer_indirectdraw>& records)
{
    if (auto* object = dynamic_cast<qzrenderer_opengl_buffer*>(&buffer))
    {
        // Turns the record count into bytes, the unit Update takes. A resource of another class is
        // ignored by the cast above.
        object->Update(records.data, records.count * sizeof(qzrenderer_indirectdraw));
    }
}

// Uses the same buffer class as the indirect commands and differs in the GL target; size is in
// bytes here, not in records.
bool qzrenderer_opengl::gl_StorageBufferCreate(std::unique_ptr<qzrenderer_resource>& buffer, uint64_t size,
                                               bool dynamicData, const qzstring_u8& name)
{
    buffer.reset();
    auto created = std::make_unique<qzrenderer_opengl_buffer>(name, GL_SHADER_STORAGE_BUFFER, size, dynamicData);
    created->Create(m_Capabilities.buffer_storage);
    buffer = std::move(created);
    return true;
}

void qzrenderer_opengl::gl_StorageBufferUpdate(qzrenderer_state*, qzrenderer_resource& buffer, const void* data,
                                               uint64_t size)
{
    if (auto* object = dynamic_cast<qzrenderer_opengl_buffer*>(&buffer))
    {
        object->Update(data, size);
    }
}

void qzrenderer_opengl::gl_Dispatch(qzrenderer_state*, qzxglshader& shader, uint32_t groupsX, uint32_t groupsY)
{
    // The capability is tested first, so ApplyShader isn't run on a context without compute. If
    // the shader cannot be applied the dispatch is dropped, because it would run with whatever
    // program was current before.
    if (!m_Capabilities.compute || !ApplyShader(shader))
    {
        return;
    }
    // The depth is fixed at one group, so the total is groupsX × groupsY: 8 by 4 starts 32 work
    // groups.
    qzgl().glDispatchCompute(groupsX, groupsY, 1);
    // Storage binding points 0 and 1 are emptied after the dispatch, so that these buffers don't
    // stay bound for later shaders. Higher binding points are left as they are.
    qzgl().glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, 0);
    qzgl().glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, 0);
}

// On false the caller's pointer is null, even if it held a query before, so the result has to be
// checked before the pointer is passed by reference to gl_QueryBegin.
bool qzrenderer_opengl::gl_QueryCreate(std::unique_ptr<qzrenderer_resource>& query)
{
    query.reset();
    if (!m_Capabilities.occlusion_query)
    {
        return false;
    }
    query = std::make_unique<qzrenderer_opengl_query>();
    return true;
}

// Pairs with gl_QueryEnd on the same query, with the draws to be tested between them. GL allows
// only one active query per target, so two such pairs must not overlap.
void qzrenderer_opengl::gl_QueryBegin(qzrenderer_state*, qzrenderer_resource& query)
{
    if (auto* object = dynamic_cast<qzrenderer_opengl_query*>(&query))
    {
        object->Begin();
    }
}

void qzrenderer_opengl::gl_QueryEnd(qzrenderer_state*, qzrenderer_resource& query)
{
    if (auto* object = dynamic_cast<qzrenderer_opengl_query*>(&query))
    {
        object->End();
    }
}

// The address serves as an identity: it stays the same for the life of the program, and
// gl_StagingBuffersEnd compares handles against it.
void* qzrenderer_opengl::GetSharedObject()
{
    // One placeholder stands for every command buffer; made once, on first use from any thread.
    static qzrenderer_resource placeholder;
    return &placeholder;
}

void qzrenderer_opengl::gl_StagingBuffersEnd(void* handle)
{
    // Pending textures are processed only for the shared placeholder; a null or any other handle
    // does nothing.
    if (handle == GetSharedObject())
    {
        ProcessPendingTextures(handle, nullptr);
    }
}
