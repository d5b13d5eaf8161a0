#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "xgl/shaders/qzxglshader_commonblock.h"

#include <cstdint>

// The GL buffer behind one common uniform block, with the CPU copy that the common-uniform fill writes and Upload
// sends. Made by the first program build that uses the block, owned by the common-uniform table and destroyed when
// the renderer shuts down, with the context current. Render thread only.
class qzrenderer_opengl_uniformbuffer : public qzxglshader_blockbuffer
{
public:
    // Creates one GL buffer of size bytes (immutable storage when the context has buffer storage) and binds it to
    // the binding index. directStateAccess lets Upload write without binding.
    qzrenderer_opengl_uniformbuffer(uint32_t size, uint32_t binding, const qzstring_u8& name, bool bufferStorage,
                                    bool directStateAccess);
    ~qzrenderer_opengl_uniformbuffer() override; // deletes the buffers and fences

    // Sends the first min(byteCount, size) bytes of the CPU copy.
    void Upload(uint32_t byteCount);

    uint8_t* GetData() { return m_Data.data; }

    // The block buffer operations of the common-uniform fill: the CPU copy, and the whole copy sent.
    uint8_t* Map() override { return GetData(); }

    void EndWrite() override { Upload(m_Size); }

    uint32_t GetSize() const { return m_Size; }

    uint32_t GetBinding() const { return m_Binding; }

    const qzstring_u8& GetName() const { return m_Name; }

    uint32_t GetBuffer() const { return m_Buffers[0].buffer; }

private:
    struct glbuffer
    {
        uint32_t buffer = 0;
        void* fence = nullptr; // GLsync; none until a writer fences the buffer
    };

    uint32_t m_Size = 0; // bytes
    uint32_t m_Binding = 0;
    qzstring_u8 m_Name;
    bool m_DirectStateAccess = false;
    qzlist<glbuffer> m_Buffers; // one from the start
    qzlist<uint8_t> m_Data;     // the CPU copy, m_Size bytes
};
