#pragma once
#include "core/memory/qzlist.h"
#include "renderer/qzrenderer_texturebuffer.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

// A GL buffer seen by shaders as a buffer texture of 32-bit or 16-bit floats. Half-float types are converted
// on the CPU through a staging list. Render thread, with the context current.
class qzrenderer_opengl_texturebuffer : public qzrenderer_texturebuffer
{
public:
    // Element types: 0 r, 1 rg, 2 rgba of floats; 3 r, 4 rg, 5 rgba of half floats; others hold nothing.
    static uint32_t GetElementBytes(int32_t elementType);
    static uint32_t GetInternalFormat(int32_t elementType);
    // Truncating conversion: magnitudes of 65520 and more become infinity, NaN a quiet NaN, numbers below the
    // smallest normal half a signed zero.
    static uint16_t ToHalf(float value);

    // Creates its texture at once through the texture cache (the context must be current on this thread), then
    // the buffer: immutable storage when asked and offered, else dynamic data.
    qzrenderer_opengl_texturebuffer(uint32_t count, int32_t elementType, bool storage);
    ~qzrenderer_opengl_texturebuffer() override;

    // Writes count floats starting at float first (converted for the half types).
    void Update(uint32_t first, uint32_t count, const float* values);
    // Writes count 16-bit values starting at value first.
    void Update16(uint32_t first, uint32_t count, const uint16_t* values);

    uint32_t GetBufferName() const { return m_Buffer; }

    uint32_t GetByteSize() const { return m_Bytes; }

    const qztexture_ref& GetTexture() const { return m_Texture; }

    qztexture* GetSamplerTexture() const override { return m_Texture.Get(); }

private:
    void Write(uint64_t offset, uint64_t size, const void* data);

    uint32_t m_Count = 0;
    uint32_t m_Buffer = 0;
    int32_t m_Type = 0;
    uint32_t m_Bytes = 0;
    qzlist<uint16_t> m_Staging;
    qztexture_ref m_Texture;
};
