/*
 * Holds what the shader classes share: names and defines, the loaded program, the next draw's
 * textures and the uniform values. Load picks the source name and BuildProgram fetches the program
 * from the current renderer. SetDescription then shapes the uniform buffer that draws write into.
 */
#include "xgl/shaders/qzxglshader.h"

#include "core/memory/qzmemory.h"
#include "renderer/qzrenderer.h"
#include "xgl/shaders/qzxglshader_loadprogram.h"

#include <algorithm>
#include <cstring>

qzxglshader::qzxglshader(const qzstring_u8& name, const qzstring_u8& fileName, qzxglshader_literal define1,
                         qzxglshader_literal define2, qzxglshader_literal define3)
    : m_Name(name)
    , m_FileName(fileName.GetLength() != 0 ? fileName : name)
{
    for (const qzxglshader_literal& define : {define1, define2, define3})
    {
        if (define.view.GetLength() != 0)
        {
            m_Defines.PushBack(define.view);
        }
    }
}

qzxglshader::~qzxglshader()
{
    m_Program.Release();
    // The data pointer starts at the inline array and moves to the heap only when a description
    // outgrows it; the inline array must not be freed.
    if (m_UniformData != m_UniformInline)
    {
        qzmemory_Free(m_UniformData);
    }
}

bool qzxglshader::Load()
{
    if (m_Program.GetRecord() != nullptr)
    {
        return true;
    }
    const qzrenderer* renderer = qzrenderer::GetCurrent();
    const bool vulkan = renderer != nullptr && renderer->GetKind() == qzrenderer::kind::vulkan;
    // Without a renderer the file name is chosen, but BuildProgram then finds no program and
    // returns false.
    return BuildProgram(!vulkan && m_FileName.GetLength() != 0 ? m_FileName : m_Name);
}

bool qzxglshader::BuildProgram(const qzstring_u8& sourceName)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    qzxglshader_programref program;
    if (renderer != nullptr && renderer->GetKind() == qzrenderer::kind::vulkan)
    {
        program = qzxglshader_LoadShaderProgram(*renderer, sourceName, *this);
    }
    else if (renderer != nullptr)
    {
        qzstring_view defines[4];
        // Slots without a define stay empty views. The constructor adds at most three, so the
        // fourth is empty for shaders built by it.
        for (uint64_t i = 0; i < 4 && i < m_Defines.count; ++i)
        {
            defines[i] = m_Defines[i];
        }
        program = qzxglshader_LoadShaderProgramWithDefines(*renderer, sourceName, *this, defines[0], defines[1],
                                                           defines[2], defines[3], qzstring_view(), qzstring_view());
    }
    m_Program = std::move(program);
    program.Release();
    m_BoundProgramId = m_Program.GetRecord() != nullptr ? uint32_t(m_Program.GetId()) : kNoProgram;
    return m_Program.GetRecord() != nullptr;
}

void qzxglshader::SetDescription(const qzxglshader_description& description)
{
    const uint32_t total = description.total_size;
    // The buffer grows but does not shrink: 300 bytes replace the 256 inline ones, and a later 280
    // reuses that block. Old values are not carried over, as the buffer is cleared below.
    if (m_UniformCapacity < total)
    {
        const uint32_t capacity = std::max(total, m_UniformSize);
        uint8_t* grown = static_cast<uint8_t*>(qzmemory_AllocateBuffer(capacity));
        if (m_UniformData != m_UniformInline)
        {
            qzmemory_Free(m_UniformData);
        }
        m_UniformData = grown;
        m_UniformCapacity = capacity;
    }
    std::memset(m_UniformData, 0, total);
    m_UniformSize = total;
    m_UniformOffsets.count = 0;
    for (const qzxglshader_uniform& uniform : description.uniforms)
    {
        m_UniformOffsets.PushBack(uniform.offset);
    }
    m_UniformRanges.count = 0;
    // A stage without uniforms gets no range, so readers must go by the stage field, not the
    // position. The ranges point into the buffer and are therefore rebuilt after it may have
    // moved.
    if (description.vertex_range_size > 0)
    {
        m_UniformRanges.PushBack({1, description.vertex_range_size, description.vertex_range_start, m_UniformData});
    }
    if (description.fragment_range_size > 0)
    {
        m_UniformRanges.PushBack({2, description.fragment_range_size, description.fragment_range_start,
                                  m_UniformData + description.fragment_range_start});
    }
    m_HasSamplers = description.samplers.count != 0 ? 1 : 0;
    std::fill(m_SampledIndices, m_SampledIndices + kSampledIndices, uint8_t(0));
    for (uint64_t i = 0; i < description.samplers.count; ++i)
    {
        if (description.samplers[i].index < kSampledIndices)
        {
            m_SampledIndices[description.samplers[i].index] = 1;
        }
    }
}

bool qzxglshader::ApplyTextures(void* drawArgument, const qzxgltexture_set& textures)
{
    (void)drawArgument;
    m_TextureSet.Copy(textures);
    return true;
}

bool qzxglshader::ApplyTexturesWithCallback(void* drawArgument, const qzxgltexture_set& textures,
                                            const qzfunction<bool(qzxglshader&)>& callback)
{
    (void)drawArgument;
    // Copied first, so the callback already finds this draw's textures in the shader.
    m_TextureSet.Copy(textures);
    return CallDrawCallback(callback);
}

bool qzxglshader::CallDrawCallback(const qzfunction<bool(qzxglshader&)>& callback)
{
    return callback.IsEmpty() ? false : callback(*this);
}
