/*
 * Creates the GPU buffers behind meshes, indirect draws and shader storage, fills them, and
 * records the barriers that order their use. Nearly every gl_MeshCreate form ends in
 * VulkanMeshCreate; gl_MeshCreateFromPatch builds its object itself but shares the index-buffer
 * helper. New objects are filled first and handed to their owner last, so the update methods find
 * them again by a dynamic_cast on the resource. Updates pick an uploading thread context from the
 * draw context and go through the buffer object's Upload. The index width chosen at creation, kept
 * in index_type, decides how later 16-bit index updates are written.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_mesh.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "xgl/geometry/qzxglmeshdata.h"

#include <cstdint>
#include <memory>

namespace
{
constexpr qzstring_view kMeshLogModule = "qzrenderer_vulkan";
// This is the 32-bit restart value of Vulkan, all ones; the 16-bit counterpart is 0xFFFF, and the
// code converts between the two whenever the width changes.
constexpr uint32_t kMeshRestartIndex = 0xFFFFFFFFu;

// What a mesh is made from; every form of creation fills one.
struct vulkanmesh_source
{
    // The pointers are borrowed from the caller's lists and must outlive the VulkanMeshCreate
    // call. Null vertices with a non-zero vertex_bytes ask for a buffer without initial contents.
    const uint8_t* vertices = nullptr;
    uint64_t vertex_bytes = 0;
    // May be null only when vertex_bytes is zero; the mesh then gets a default format.
    const qzxglvertexformat* format = nullptr;
    uint8_t primitive = 1;
    bool vertex_host = false;
    const uint32_t* indices = nullptr;
    // Counts indices, not bytes. They arrive as 32-bit values whatever width the buffer ends up
    // with.
    uint64_t index_count = 0;
    bool index_host = false;
};

qzrenderer_vulkan_mesh* VulkanMeshOf(qzrenderer_mesh& mesh)
{
    // Gives null both for a mesh that has no renderer object yet and for an object of another
    // type, so callers test one pointer for both. The mesh keeps ownership.
    return dynamic_cast<qzrenderer_vulkan_mesh*>(mesh.renderer_object.get());
}

// The thread context that uploads for a draw context, or the renderer's main one without.
qzrenderer_vulkan_threadcontext* VulkanMeshUploader(qzrenderer_vulkan& renderer, qzrenderer_vulkan_drawcontext* draw)
{
    // A caller whose state is null or not a Vulkan draw context gets null from its dynamic_cast,
    // and so lands on the main context here.
    return draw != nullptr ? draw->thread_context : renderer.main_context;
}

// 16 bits do when every index is below 0x10000 or the restart index.
bool VulkanMeshIndicesFitShort(const uint32_t* indices, uint64_t count, bool& restart)
{
    // The loop does not stop at the first wide index, because restart has to be found even behind
    // it: {0, 70000, 0xFFFFFFFF} gives false with restart set, {0, 1, 0xFFFFFFFF, 2} gives true
    // with restart set. No indices give true without restart.
    bool fit = true;
    restart = false;
    for (uint64_t i = 0; i < count; ++i)
    {
        if (indices[i] == kMeshRestartIndex)
        {
            restart = true;
        }
        else if (indices[i] >= 0x10000u)
        {
            fit = false;
        }
    }
    return fit;
}

// Makes the index buffer of count indices in the chosen width and uploads them; false when it could not be made.
bool VulkanMeshCreateIndexBuffer(qzrenderer_vulkan& renderer, qzrenderer_vulkan_threadcontext* threadContext,
                                 qzrenderer_vulkan_mesh& object, const uint32_t* indices, uint64_t count,
                                 bool shortIndices, bool hostAccess)
{
    // The size casts below rely on the caller having limited count to 0xFFFFFFFF / 4; both callers
    // check this before they get here.
    const qzstring_u8 name = qzstring_u8::ConstructFromCString("index_buffer");
    const uint32_t flags = qzrenderer_vulkan_BufferMemoryFlags(renderer, hostAccess);
    // The transfer-destination usage lets a copy command fill the buffer, which is needed for
    // device-local memory that the CPU cannot map.
    const VkFlags usage = VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (shortIndices)
    {
        // The narrowed copy lives only until this block ends, so Upload must be finished with the
        // pointer when it returns. For example {5, 0xFFFFFFFF} becomes {5, 0xFFFF} and takes 4
        // bytes instead of 8.
        qzlist<uint16_t> narrow;
        narrow.Reserve(count);
        for (uint64_t i = 0; i < count; ++i)
        {
            narrow.PushBack(uint16_t(indices[i] & 0xFFFFu)); // the restart index becomes 0xFFFF
        }
        if (!renderer.CreateBuffer(object.index_buffer.buffer, uint32_t(count * 2), usage, flags, name))
        {
            return false;
        }
        object.index_buffer.name = name;
        object.index_buffer.Upload(threadContext, nullptr, 0, narrow.data, uint32_t(count * 2));
        // Has to agree with the width just uploaded: UploadMeshIndices takes its stride from this
        // value, and the callers set the mesh's index_size from the same shortIndices.
        object.index_type = 0;
        return true;
    }
    if (!renderer.CreateBuffer(object.index_buffer.buffer, uint32_t(count * 4), usage, flags, name))
    {
        return false;
    }
    object.index_buffer.name = name;
    object.index_buffer.Upload(threadContext, nullptr, 0, indices, uint32_t(count * 4));
    object.index_type = 1;
    return true;
}

// The byte sizes must fit the 32 bits of a buffer's size, and vertex data needs a stride to count its vertices.
bool VulkanMeshSourceIsSound(const qzstring_u8& name, const vulkanmesh_source& source)
{
    // A source without vertex bytes passes with any format, since nothing will be divided by its
    // stride; that is how index-only meshes get through.
    if (source.vertex_bytes > 0 && (source.format == nullptr || source.format->stride == 0))
    {
        qzsysdebug::Debug(true, kMeshLogModule, "(mesh '%s' vertex data without a stride refused)\n", name);
        return false;
    }
    // The index limit assumes 4 bytes each, even if 16 bits turn out to be enough: 1073741823
    // indices make 4294967292 bytes and pass, one more would need 4294967296 and wrap to 0 in 32
    // bits.
    if (source.vertex_bytes > 0xFFFFFFFFull || source.index_count > 0xFFFFFFFFull / 4)
    {
        qzsysdebug::Debug(true, kMeshLogModule, "(mesh '%s' too large for a buffer refused)\n", name);
        return false;
    }
    return true;
}

// Builds a fresh object from the source, then writes the description and the object into the mesh
// together at the end. A source refused by VulkanMeshSourceIsSound leaves the mesh exactly as it
// was, including its old buffers.
void VulkanMeshCreate(qzrenderer_vulkan& renderer, qzrenderer_vulkan_threadcontext* threadContext,
                      const qzstring_u8& name, qzrenderer_mesh& mesh, const vulkanmesh_source& source)
{
    // Only work on the main context during a frame is reported; a creation through another thread
    // context passes silently.
    if (renderer.frame_begun != 0 && threadContext != nullptr && threadContext == renderer.main_context)
    {
        // Creation goes on: this only tells that the frame pays for the upload.
        qzrenderer_vulkan::ErrorText("(error -> mid frame buffer creation is bad '%s')\n", mesh.name);
    }
    if (!VulkanMeshSourceIsSound(name, source))
    {
        return;
    }
    auto object = std::make_unique<qzrenderer_vulkan_mesh>(&renderer);
    uint32_t vertexCount = 0;
    if (source.vertex_bytes > 0)
    {
        const uint32_t bytes = uint32_t(source.vertex_bytes);
        // The stride is non-zero here because the soundness check has passed. The division rounds
        // down: 100 bytes at a stride of 32 count as 3 vertices, though all 100 bytes are
        // uploaded.
        vertexCount = bytes / source.format->stride;
        const qzstring_u8 bufferName = qzstring_u8::ConstructFromCString("vertex_buffer");
        if (renderer.CreateBuffer(object->vertex_buffer.buffer, bytes,
                                  VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                  qzrenderer_vulkan_BufferMemoryFlags(renderer, source.vertex_host), bufferName))
        {
            object->vertex_buffer.name = bufferName;
            // Without source data the buffer exists but its contents are undefined until
            // gl_VertexBufferUpdate writes them.
            if (source.vertices != nullptr)
            {
                object->vertex_buffer.Upload(threadContext, nullptr, 0, source.vertices, bytes);
            }
        }
    }
    bool restart = false;
    // A mesh without indices keeps these defaults and is described with an index size of 2 and no
    // restart.
    bool shortIndices = true;
    if (source.index_count > 0)
    {
        // The width follows from the values themselves, so one index of 0x10000 or more turns the
        // whole buffer to 32 bits.
        shortIndices = VulkanMeshIndicesFitShort(source.indices, source.index_count, restart);
        // A buffer that cannot be made leaves the mesh without indices to draw; the allocator said why.
        VulkanMeshCreateIndexBuffer(renderer, threadContext, *object, source.indices, source.index_count, shortIndices,
                                    source.index_host);
    }
    mesh.restart = restart ? 1 : 0;
    mesh.index_size = shortIndices ? 2 : 4;
    if (source.format != nullptr)
    {
        // The format is copied by value, as the source's pointer may lead to a temporary of the
        // calling method.
        mesh.vertex_format = *source.format;
    }
    else
    {
        mesh.vertex_format = qzxglvertexformat();
    }
    mesh.vertex_count = vertexCount;
    mesh.index_count = uint32_t(source.index_count);
    mesh.primitive = source.primitive;
    mesh.name = name;
    // The assignment destroys the object the mesh held before, so a re-created mesh drops its old
    // buffers here and not earlier.
    mesh.renderer_object = std::move(object);
}
} // namespace

// Both buffer objects start without a Vulkan buffer name; the creating code sets the names once
// CreateBuffer has succeeded.
qzrenderer_vulkan_mesh::qzrenderer_vulkan_mesh(qzrenderer_vulkan* owner)
    : vertex_buffer(owner, qzstring_u8())
    , index_buffer(owner, qzstring_u8())
{
}

// Stores the description only. The Vulkan buffer is made afterwards by gl_IndirectBufferCreate,
// which discards the object if that fails.
qzrenderer_vulkan_indirectbuffer::qzrenderer_vulkan_indirectbuffer(qzrenderer_vulkan* owner,
                                                                   const qzstring_u8& bufferName, uint32_t commands)
    : command_count(commands)
    , name(bufferName)
    , renderer(owner)
    , buffer(owner, bufferName)
{
}

// As with the indirect buffer, no Vulkan buffer is made here. byte_size is what later bounds
// gl_StorageBufferUpdate and sets the range of gl_StorageBufferBarrier.
qzrenderer_vulkan_storagebuffer::qzrenderer_vulkan_storagebuffer(qzrenderer_vulkan* owner,
                                                                 const qzstring_u8& bufferName, uint32_t bytes,
                                                                 bool hostVisible)
    : byte_size(bytes)
    , name(bufferName)
    , renderer(owner)
    , buffer(owner, bufferName)
    , host_visible(hostVisible)
{
}

uint32_t qzrenderer_vulkan_BufferMemoryFlags(const qzrenderer_vulkan& renderer, bool hostAccess)
{
    if (hostAccess || renderer.device_properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU)
    {
        // An integrated GPU shares its memory with the CPU, so mapping costs it little. Coherent
        // memory needs no explicit flush after a mapped write.
        return VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    }
    return VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
}

// Builds the mesh embedded in meshData from its own vertex and index lists. Unlike
// VulkanMeshCreate it is all or nothing: if either buffer cannot be made, renderer_mesh stays
// untouched. The handle must be a qzrenderer_vulkan_threadcontext, as the static_cast checks
// nothing.
void qzrenderer_vulkan::gl_MeshCreateFromPatch(void* handle, const qzstring_u8& name, qzxglmeshdata& meshData,
                                               bool dynamicVertices, bool persistentMapping, bool)
{
    auto* threadContext = static_cast<qzrenderer_vulkan_threadcontext*>(handle);
    // Here one answer serves both buffers, whereas gl_MeshCreate decides on vertex and index
    // memory separately.
    const bool hostAccess = dynamicVertices && persistentMapping;
    const uint32_t stride = meshData.vertex_format.stride;
    // Must come before the 32-bit casts below, which would otherwise cut off the upper bits of the
    // counts.
    if (meshData.vertex_bytes.GetCount() > 0xFFFFFFFFull || meshData.indices.GetCount() > 0xFFFFFFFFull / 4)
    {
        qzsysdebug::Debug(true, kMeshLogModule, "(mesh '%s' too large for a buffer refused)\n", name);
        return;
    }
    auto object = std::make_unique<qzrenderer_vulkan_mesh>(this);
    const uint32_t bytes = uint32_t(meshData.vertex_bytes.GetCount());
    const qzstring_u8 bufferName = qzstring_u8::ConstructFromCString("vertex_buffer");
    if (!CreateBuffer(object->vertex_buffer.buffer, bytes,
                      VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                      qzrenderer_vulkan_BufferMemoryFlags(*this, hostAccess), bufferName))
    {
        return; // the patch keeps what it had
    }
    object->vertex_buffer.name = bufferName;
    object->vertex_buffer.Upload(threadContext, nullptr, 0, meshData.vertex_bytes.data, bytes);
    // The width is taken from meshData.index_size and not from a scan of the values, so a size of
    // 2 requires that every index fits 16 bits or is the restart index; the helper keeps just the
    // low 16 bits.
    const bool shortIndices = meshData.index_size == 2;
    if (!meshData.indices.IsEmpty() &&
        !VulkanMeshCreateIndexBuffer(*this, threadContext, *object, meshData.indices.data, meshData.indices.GetCount(),
                                     shortIndices, hostAccess))
    {
        // Leaving here destroys the half-built object together with the vertex buffer it already
        // holds.
        return;
    }
    qzrenderer_mesh& mesh = meshData.renderer_mesh;
    mesh.vertex_format = meshData.vertex_format;
    // A zero stride is not refused on this path; it yields a vertex count of 0 instead of a
    // division by zero.
    mesh.vertex_count = stride != 0 ? bytes / stride : 0;
    mesh.index_count = uint32_t(meshData.indices.GetCount());
    mesh.index_size = shortIndices ? 2 : 4;
    mesh.restart = meshData.restart_present;
    // The mesh holds a single primitive, so the first draw range speaks for all; without ranges it
    // falls back to 1, the same default as vulkanmesh_source.
    mesh.primitive = meshData.draw_ranges.IsEmpty() ? 1 : meshData.draw_ranges[0].primitive;
    mesh.name = name;
    mesh.renderer_object = std::move(object);
}

// The general form, which the four shorter ones below call with fixed arguments. It packs the
// lists into a vulkanmesh_source without copying them.
void qzrenderer_vulkan::gl_MeshCreate(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                      const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                      uint8_t primitive, bool dynamicVertices, bool persistentMapping,
                                      const qzlist<uint32_t>& indices, bool dynamicIndices)
{
    vulkanmesh_source source;
    source.vertices = vertices.data;
    source.vertex_bytes = vertices.GetCount();
    source.format = &format;
    source.primitive = primitive;
    // Vertex memory becomes host-visible by request only when both flags are set, while for
    // indices dynamicIndices alone is enough.
    source.vertex_host = dynamicVertices && persistentMapping;
    source.indices = indices.data;
    source.index_count = indices.GetCount();
    source.index_host = dynamicIndices;
    VulkanMeshCreate(*this, static_cast<qzrenderer_vulkan_threadcontext*>(handle), name, mesh, source);
}

void qzrenderer_vulkan::gl_MeshCreateIndexed(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                             const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                             uint8_t primitive, const qzlist<uint32_t>& indices)
{
    gl_MeshCreate(handle, name, mesh, vertices, format, primitive, false, false, indices, false);
}

void qzrenderer_vulkan::gl_MeshCreateNonIndexed(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                                const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                                uint8_t primitive)
{
    // The empty list is a temporary that lives until the call returns, which is long enough for
    // the pointers the source takes from it.
    gl_MeshCreate(handle, name, mesh, vertices, format, primitive, false, false, qzlist<uint32_t>(), false);
}

void qzrenderer_vulkan::gl_MeshCreateDynamic(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                             const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                             bool dynamicVertices, bool persistentMapping)
{
    // Dynamic meshes made this way have no indices and use primitive 1.
    gl_MeshCreate(handle, name, mesh, vertices, format, 1, dynamicVertices, persistentMapping, qzlist<uint32_t>(),
                  false);
}

void qzrenderer_vulkan::gl_MeshCreateIndexOnly(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                               const qzlist<uint32_t>& indices, bool dynamicIndices,
                                               bool persistentMapping)
{
    // With no vertex bytes the soundness check ignores the default format, no vertex buffer is
    // made and the vertex count is 0.
    gl_MeshCreate(handle, name, mesh, qzlist<uint8_t>(), qzxglvertexformat(), 1, false, persistentMapping, indices,
                  dynamicIndices);
}

void qzrenderer_vulkan::gl_VertexBufferUpdate(qzrenderer_state* ctx, qzrenderer_mesh& mesh, uint32_t byteOffset,
                                              const void* data, uint32_t byteSize)
{
    qzrenderer_vulkan_mesh* object = VulkanMeshOf(mesh);
    // A mesh made by gl_MeshCreateIndexOnly has an object but no vertex buffer, so both have to be
    // tested.
    if (object == nullptr || object->vertex_buffer.buffer.buffer == nullptr)
    {
        return;
    }
    auto* draw = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    // The draw context is passed on to Upload as well; gl_VertexBufferUpdateRange passes null in
    // its place to keep its writes out of the draw's own commands.
    object->vertex_buffer.Upload(VulkanMeshUploader(*this, draw), draw, byteOffset, data, byteSize);
}

void qzrenderer_vulkan::gl_VertexBufferUpdateRange(qzrenderer_state* ctx, qzrenderer_mesh& mesh, uint32_t byteOffset,
                                                   const void* vertices, uint32_t byteSize, uint32_t firstIndex,
                                                   const qzlist<uint16_t>& indices)
{
    qzrenderer_vulkan_mesh* object = VulkanMeshOf(mesh);
    if (object == nullptr)
    {
        return;
    }
    // Both through the thread context's staging commands, which run before the frame's draws.
    qzrenderer_vulkan_threadcontext* uploader =
        VulkanMeshUploader(*this, dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx));
    // The two halves are independent: a mesh without a vertex buffer still gets its indices, and
    // UploadMeshIndices makes its own test for the index buffer.
    if (object->vertex_buffer.buffer.buffer != nullptr)
    {
        object->vertex_buffer.Upload(uploader, nullptr, byteOffset, vertices, byteSize);
    }
    UploadMeshIndices(uploader, nullptr, *object, firstIndex, indices);
}

void qzrenderer_vulkan::gl_IndexBufferUpdate(qzrenderer_state* ctx, qzrenderer_mesh& mesh, uint32_t firstIndex,
                                             const qzlist<uint16_t>& indices)
{
    qzrenderer_vulkan_mesh* object = VulkanMeshOf(mesh);
    if (object == nullptr)
    {
        return;
    }
    auto* draw = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    UploadMeshIndices(VulkanMeshUploader(*this, draw), draw, *object, firstIndex, indices);
}

// Writes 16-bit indices into an index buffer of either width. firstIndex counts indices, so the
// byte offset depends on the buffer: 6 means byte 12 in a 16-bit buffer and byte 24 in a 32-bit
// one. A missing buffer or an empty list does nothing.
void qzrenderer_vulkan::UploadMeshIndices(qzrenderer_vulkan_threadcontext* threadContext,
                                          qzrenderer_vulkan_drawcontext* draw, qzrenderer_vulkan_mesh& object,
                                          uint32_t firstIndex, const qzlist<uint16_t>& indices)
{
    if (object.index_buffer.buffer.buffer == nullptr || indices.IsEmpty())
    {
        return;
    }
    if (object.index_type == 0)
    {
        object.index_buffer.Upload(threadContext, draw, firstIndex * 2, indices.data, uint32_t(indices.GetCount() * 2));
        return;
    }
    // A 32-bit buffer takes the 16-bit values widened, at its own stride, so its other indices stay whole.
    qzlist<uint32_t> wide;
    wide.Reserve(indices.GetCount());
    for (uint16_t index : indices)
    {
        // Plain widening would turn the restart mark 0xFFFF into vertex 65535, so it is
        // translated: {1, 2, 0xFFFF} becomes {1, 2, 0xFFFFFFFF}.
        wide.PushBack(index == 0xFFFFu ? kMeshRestartIndex : uint32_t(index));
    }
    object.index_buffer.Upload(threadContext, draw, firstIndex * 4, wide.data, uint32_t(wide.GetCount() * 4));
}

bool qzrenderer_vulkan::gl_IndirectBufferCreate(const qzstring_u8& name, std::unique_ptr<qzrenderer_resource>& buffer,
                                                uint32_t capacity, bool dynamicData)
{
    auto object = std::make_unique<qzrenderer_vulkan_indirectbuffer>(this, name, capacity);
    // The old buffer is given up before the new one is tried, so a false return leaves the caller
    // with an empty pointer.
    buffer.reset();
    // The product is taken in 64 bits so that the limit test sees the true size: 214748365
    // commands need 4294967300 bytes, which would wrap to 4 in 32 bits.
    const uint64_t bytes = uint64_t(capacity) * qzrenderer_vulkan_indirectbuffer::kCommandBytes;
    if (bytes > 0xFFFFFFFFull || !CreateBuffer(object->buffer.buffer, uint32_t(bytes),
                                               VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                               qzrenderer_vulkan_BufferMemoryFlags(*this, dynamicData), name))
    {
        ErrorText("unable to create ib '%s'\n", name);
        return false;
    }
    object->buffer.name = name;
    buffer = std::move(object);
    return true;
}

void qzrenderer_vulkan::gl_IndirectBufferUpdate(qzrenderer_state* ctx, qzrenderer_resource& buffer,
                                                const qzlist<qzrenderer_indirectdraw>& records)
{
    auto* object = dynamic_cast<qzrenderer_vulkan_indirectbuffer*>(&buffer);
    if (object == nullptr || records.IsEmpty())
    {
        return;
    }
    auto* draw = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    // The records are uploaded as they lie in memory and from byte 0, so qzrenderer_indirectdraw
    // must keep the layout of Vulkan's indexed indirect command, at kCommandBytes each. Commands
    // behind the last record given keep their former contents.
    object->buffer.Upload(VulkanMeshUploader(*this, draw), draw, 0, records.data,
                          uint32_t(records.GetCount() * sizeof(qzrenderer_indirectdraw)));
}

bool qzrenderer_vulkan::gl_StorageBufferCreate(std::unique_ptr<qzrenderer_resource>& buffer, uint64_t size,
                                               bool dynamicData, const qzstring_u8& name)
{
    buffer.reset();
    // Tested in 64 bits before the casts to uint32_t below. As in gl_IndirectBufferCreate, the
    // caller's pointer is already empty when this fails.
    if (size > 0xFFFFFFFFull)
    {
        ErrorText("unable to create ssb '%s'\n", name);
        return false;
    }
    auto object = std::make_unique<qzrenderer_vulkan_storagebuffer>(this, name, uint32_t(size), dynamicData);
    if (!CreateBuffer(object->buffer.buffer, uint32_t(size),
                      VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                      qzrenderer_vulkan_BufferMemoryFlags(*this, dynamicData), name))
    {
        ErrorText("unable to create ssb '%s'\n", name);
        return false;
    }
    object->buffer.name = name;
    buffer = std::move(object);
    return true;
}

void qzrenderer_vulkan::gl_StorageBufferUpdate(qzrenderer_state* ctx, qzrenderer_resource& buffer, const void* data,
                                               uint64_t size)
{
    auto* object = dynamic_cast<qzrenderer_vulkan_storagebuffer*>(&buffer);
    // An update larger than the buffer is dropped whole, not cut to fit. A smaller one writes from
    // byte 0 and leaves the rest alone.
    if (object == nullptr || size > object->byte_size || object->buffer.buffer.buffer == nullptr)
    {
        return;
    }
    auto* draw = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    object->buffer.Upload(VulkanMeshUploader(*this, draw), draw, 0, data, uint32_t(size));
}

VkFlags qzrenderer_vulkan_StorageBarrierStage(int32_t kind)
{
    switch (kind)
    {
    case 0:
        return VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
    case 1:
        return VK_PIPELINE_STAGE_VERTEX_SHADER_BIT;
    case 2:
        return VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    default:
        // Zero names no stage; gl_StorageBufferBarrier takes it as the sign to drop the barrier.
        return 0;
    }
}

void qzrenderer_vulkan::CountDraw(uint32_t indexCount, uint32_t vertexCount)
{
    // Any index count above zero makes this an indexed draw, and vertexCount is then ignored.
    if (indexCount > 0)
    {
        stat_elements.fetch_add(indexCount);
        stat_primitives.fetch_add(indexCount);
    }
    else
    {
        stat_elements.fetch_add(vertexCount);
        // Counts three vertices to a primitive, rounded down: 36 vertices add 36 elements and 12
        // primitives.
        stat_primitives.fetch_add(vertexCount / 3);
    }
    stat_draw_calls.fetch_add(1);
}

void qzrenderer_vulkan::gl_VertexInputBarrier(qzrenderer_state* ctx)
{
    auto* draw = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    if (draw == nullptr)
    {
        return;
    }
    // Makes finished transfer writes, such as buffer copies, visible to the vertex fetch of later
    // draws. It is a global memory barrier, so no particular buffer has to be named.
    const VkMemoryBarrier barrier = {qzvk_kTypeMemoryBarrier, nullptr, VK_ACCESS_TRANSFER_WRITE_BIT,
                                     VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT};
    qzrenderer_vulkan_commandlist* list = draw->command_list;
    // Exactly one target is given: the command list if the draw context has one, else its current
    // command buffer, which is asked for only in that case.
    qzrenderer_vulkan_RecordMemoryBarrier(list == nullptr ? draw->GetCurrentCommandBuffer() : nullptr, list,
                                          VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_VERTEX_INPUT_BIT, barrier);
}

void qzrenderer_vulkan::gl_StorageBufferBarrier(qzrenderer_state* ctx, int32_t producingStage, int32_t consumingStage,
                                                qzrenderer_resource& buffer)
{
    auto* draw = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    auto* object = dynamic_cast<qzrenderer_vulkan_storagebuffer*>(&buffer);
    if (draw == nullptr || object == nullptr || object->buffer.buffer.buffer == nullptr)
    {
        return;
    }
    const VkFlags source = qzrenderer_vulkan_StorageBarrierStage(producingStage);
    const VkFlags destination = qzrenderer_vulkan_StorageBarrierStage(consumingStage);
    if (source == 0 || destination == 0)
    {
        // Vulkan takes no barrier without stages on either side.
        qzsysdebug::Debug(true, kMeshLogModule, "(storage buffer barrier between stages %d and %d dropped)\n",
                          producingStage, consumingStage);
        return;
    }
    // Covers the whole buffer, from offset 0 to byte_size, and turns shader writes into something
    // shader reads can see. The two equal queue family indices mean that no ownership is
    // transferred.
    const VkBufferMemoryBarrier barrier = {qzvk_kTypeBufferMemoryBarrier, nullptr, VK_ACCESS_SHADER_WRITE_BIT,
                                           VK_ACCESS_SHADER_READ_BIT,     0,       0,
                                           object->buffer.buffer.buffer,  0,       object->byte_size};
    // Both branches must describe the same barrier: the first stores it in a command list for
    // later, the second issues it directly. The record takes the barrier by value because the
    // local one is gone once this method returns.
    draw->Record(
        [&](qzrenderer_vulkan_commandlist& list)
        {
            qzrenderer_vulkan_commandlist::pipelinebarrier_record* record = list.AddPipelineBarrier();
            record->source_stages = source;
            record->destination_stages = destination;
            record->buffer_barrier_count = 1;
            record->buffer_barrier = barrier;
        },
        [&](VkCommandBuffer commands)
        {
            qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(commands, source, destination, 0, 0, nullptr,
                                                                           1, &barrier, 0, nullptr);
        });
}
