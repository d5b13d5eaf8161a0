#pragma once
#include "xgl/shaders/qzxglshader_description.h"

#include <cstdint>
#include <span>

// One declared uniform of a named shader class: name literal, type code, array count, stage.
struct qzxglshader_uniformdecl
{
    qzxglshader_literal name;
    int32_t type = qzxglshader_description::kTypeFloat;
    uint32_t count = 1;
    int32_t stage = qzxglshader_description::kStageBoth;
};

// One vertex input: generic attribute location (0 qz_Vertex, 1 qz_Normal, 2 qz_Color, 3 qz_Weights, 4 qz_TexCoord0,
// 5 qz_TexCoord1) and component count; every named class feeds 32-bit floats.
struct qzxglshader_inputdecl
{
    uint8_t location = 0;
    uint8_t components = 0;
};

// One sampler: texture index of the texture-index table and stage (fragment unless said).
struct qzxglshader_samplerdecl
{
    uint32_t index = 0;
    int32_t stage = qzxglshader_description::kStageFragment;
};

// The interface table of a named shader class, in declaration order: vertex uniforms first, then those of both
// stages, then the fragment ones, so each stage's range of the block holds exactly what it reads. Constant data.
struct qzxglshader_interface
{
    static constexpr uint8_t kFloatComponents = 2; // component type of every input

    std::span<const qzxglshader_uniformdecl> uniforms;
    std::span<const qzxglshader_inputdecl> inputs;
    std::span<const qzxglshader_samplerdecl> samplers;

    // Empties the description, then declares the uniforms, inputs and samplers in table order.
    qzxglshader_description& Describe(qzxglshader_description& description) const;
};
