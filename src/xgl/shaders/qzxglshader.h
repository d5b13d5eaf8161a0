#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "physics/model/qzinlinelist.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <cstdint>

// The base of every shader object: the shader's name, the source file and defines the OpenGL back end compiles it
// from, the shared compiled program, the textures for the next draw, the custom uniform values laid out as the
// program's description says, and the blend and culling record the scene copies into its draw state. Named shader
// classes derive from it and describe their interface; users build them and they load on first use. Drawing thread.
class qzxglshader
{
public:
    static constexpr uint32_t kNoProgram = 0xFFFFFFFFu;
    static constexpr uint32_t kSampledIndices = 64; // texture indices are below this
    static constexpr uint32_t kInlineUniformBytes = 256;

    // One stage's part of the custom uniform buffer.
    struct uniform_range
    {
        int32_t stage = 1;       // 1 vertex, 2 fragment
        uint32_t size = 0;       // bytes
        uint32_t start = 0;      // offset in the buffer
        uint8_t* data = nullptr; // the range's first byte in the buffer
    };

    // An empty file name takes the name; empty defines are left out.
    qzxglshader(const qzstring_u8& name, const qzstring_u8& fileName, qzxglshader_literal define1 = "",
                qzxglshader_literal define2 = "", qzxglshader_literal define3 = "");
    qzxglshader(const qzxglshader&) = delete;
    qzxglshader& operator=(const qzxglshader&) = delete;
    virtual ~qzxglshader();

    virtual bool IsDepthOnly() const { return false; }

    // Fills the description with the program's uniforms, vertex inputs and samplers and returns it.
    virtual qzxglshader_description& DescribeInterface(qzxglshader_description& description) = 0;
    // Builds or shares the program on first use: the shader name under Vulkan, the file name under OpenGL. True
    // when a program is loaded; a failure leaves the shader unloaded and a later call tries again.
    virtual bool Load();
    // Copies the set into the shader's texture set for the next draw (the draw argument is not read); true. Classes
    // with a per-draw callback call it too and answer its result.
    virtual bool ApplyTextures(void* drawArgument, const qzxgltexture_set& textures);

    // Copies the set, then returns the callback's result; false when no callable is set.
    bool ApplyTexturesWithCallback(void* drawArgument, const qzxgltexture_set& textures,
                                   const qzfunction<bool(qzxglshader&)>& callback);
    // The callback alone; false when no callable is set.
    bool CallDrawCallback(const qzfunction<bool(qzxglshader&)>& callback);

    // Asks the current renderer for the program of the source name (with up to four defines under OpenGL) and
    // keeps the reference. False, with the bound id all ones, when none came back.
    bool BuildProgram(const qzstring_u8& sourceName);
    // The back end's laid-out description: sizes the zeroed uniform buffer, its offsets and stage ranges, and the
    // sampled indices.
    void SetDescription(const qzxglshader_description& description);

    const qzstring_u8& GetName() const { return m_Name; }

    const qzstring_u8& GetFileName() const { return m_FileName; }

    const qzinlinelist<qzstring_view, 4>& GetDefines() const { return m_Defines; }

    const qzxglshader_programref& GetProgram() const { return m_Program; }

    qzxglshader_programref& GetProgram() { return m_Program; }

    uint32_t GetBoundProgramId() const { return m_BoundProgramId; }

    bool HasSamplers() const { return m_HasSamplers != 0; }

    bool SamplesIndex(uint32_t index) const { return index < kSampledIndices && m_SampledIndices[index] != 0; }

    const qzxgltexture_set& GetTextureSet() const { return m_TextureSet; }

    qzxgltexture_set& GetTextureSet() { return m_TextureSet; }

    const qzinlinelist<uniform_range, 2>& GetUniformRanges() const { return m_UniformRanges; }

    const qzinlinelist<int32_t, 8>& GetUniformOffsets() const { return m_UniformOffsets; }

    uint8_t* GetUniformBuffer() { return m_UniformData; }

    uint32_t GetUniformBufferSize() const { return m_UniformSize; }

    bool IsUniformBufferInline() const { return m_UniformData == m_UniformInline; }

    uint8_t blend_override = 0; // 1: the scene copies blend_state in its first two pass kinds
    uint8_t blend_state[6] = {0, 0, 1,
                              0, 1, 0}; // enabled, alpha to coverage, source/destination colour and alpha factors
    uint8_t cull_mode = 2;              // 0 none, 1 front faces, 2 back faces

private:
    qzstring_u8 m_Name;     // Vulkan loads the precompiled program of this name
    qzstring_u8 m_FileName; // OpenGL compiles this source
    qzinlinelist<qzstring_view, 4> m_Defines;
    qzxglshader_programref m_Program;
    uint32_t m_BoundProgramId = kNoProgram;
    uint8_t m_HasSamplers = 0;
    uint8_t m_SampledIndices[kSampledIndices] = {};
    qzxgltexture_set m_TextureSet;
    qzinlinelist<uniform_range, 2> m_UniformRanges;
    uint8_t m_UniformInline[kInlineUniformBytes] = {};
    uint8_t* m_UniformData = m_UniformInline;
    uint32_t m_UniformSize = 0;
    uint32_t m_UniformCapacity = kInlineUniformBytes;
    qzinlinelist<int32_t, 8> m_UniformOffsets;
};
