#pragma once
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_resource.h"

#include <cstdint>

// A GL buffer for shader storage or indirect draw commands: made with its storage once, rewritten whole by the
// dynamic ones. Owned by the holder the renderer put it in; render thread, context current.
class qzrenderer_opengl_buffer : public qzrenderer_resource
{
public:
    qzrenderer_opengl_buffer(const qzstring_u8& bufferName, uint32_t bufferTarget, uint64_t bytes, bool dynamicData);
    ~qzrenderer_opengl_buffer() override; // deletes the GL buffer

    // Makes the GL buffer: storage by the renderer's rules (dynamic buffers with buffer storage stay mapped).
    void Create(bool bufferStorage);
    // Copies bytes to the start of the buffer; nothing unless the buffer is dynamic, exists and holds them.
    void Update(const void* data, uint64_t bytes);

    qzstring_u8 name;
    uint32_t target = 0; // GL buffer target
    uint64_t size = 0;   // bytes
    uint32_t buffer = 0; // GL name
    bool dynamic = false;
    void* mapped = nullptr; // persistent mapping of a dynamic buffer
};
