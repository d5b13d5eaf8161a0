/*
 * Allocates one GL buffer, refills it and frees it, keeping the renderer's count of device memory
 * in step. Create has to come first: until it has set the GL name, Update returns early and the
 * destructor has nothing to delete. The mapping that Create may leave behind decides how Update
 * writes.
 */
#include "renderer/opengl/qzrenderer_opengl_buffer.h"

#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_memory.h"

#include <cstring>

namespace
{
// Storage and mapping take the same flags, because GL allows a persistent, coherent write mapping
// only on storage made with those bits.
constexpr GLbitfield kBufferPersistentFlags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
} // namespace

qzrenderer_opengl_buffer::qzrenderer_opengl_buffer(const qzstring_u8& bufferName, uint32_t bufferTarget, uint64_t bytes,
                                                   bool dynamicData)
    : name(bufferName)
    , target(bufferTarget)
    , size(bytes)
    , dynamic(dynamicData)
{
}

qzrenderer_opengl_buffer::~qzrenderer_opengl_buffer()
{
    // Deleting the buffer also ends its mapping.
    if (buffer != 0)
    {
        qzgl().glDeleteBuffers(1, &buffer);
        // Takes off the size that Create added, so size must not change in between.
        qzrenderer_memory::Remove(qzrenderer_memory::kind::device_buffers, size);
    }
}

void qzrenderer_opengl_buffer::Create(bool bufferStorage)
{
    qzgl().glGenBuffers(1, &buffer);
    qzgl().glBindBuffer(target, buffer);
    if (bufferStorage && dynamic)
    {
        qzgl().glBufferStorage(target, GLsizeiptr(size), nullptr, kBufferPersistentFlags);
        mapped = qzgl().glMapBufferRange(target, 0, GLsizeiptr(size), kBufferPersistentFlags);
    }
    else if (bufferStorage)
    {
        // Flags of 0 rule out client mapping and glBufferSubData, which fits Update turning away
        // buffers that are not dynamic.
        qzgl().glBufferStorage(target, GLsizeiptr(size), nullptr, 0);
    }
    else
    {
        qzgl().glBufferData(target, GLsizeiptr(size), nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    }
    qzgl().glBindBuffer(target, 0);
    qzrenderer_memory::Add(qzrenderer_memory::kind::device_buffers, size);
}

void qzrenderer_opengl_buffer::Update(const void* data, uint64_t bytes)
{
    if (!dynamic || buffer == 0 || data == nullptr || bytes == 0 || bytes > size)
    {
        return;
    }
    if (mapped != nullptr)
    {
        std::memcpy(mapped, data, bytes);
        return;
    }
    qzgl().glBindBuffer(target, buffer);
    qzgl().glBufferSubData(target, 0, GLsizeiptr(bytes), data);
    qzgl().glBindBuffer(target, 0);
}
