/*
 * Turns an interface description into plain vectors and strings, so a test can compare a whole
 * interface in one expectation and print a readable difference. Describe comes first: it fills a
 * description from a shader and lays it out. The other helpers then read its rows in stored order,
 * so comparisons made with their results are sensitive to order.
 */
#pragma once
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"

#include <string>
#include <utility>
#include <vector>

// Readable forms of a shader description for the shader class tests.
namespace qzxglshader_testing
{
using D = qzxglshader_description;

inline std::string Text(const qzstring_u8& text)
{
    // The length is passed along, so the copy doesn't depend on a terminator.
    return std::string(text.GetData(), text.GetLength());
}

inline std::string Name(const qzxglshader_uniform& uniform)
{
    return std::string(uniform.name.GetText(), uniform.name.GetLength());
}

inline std::vector<uint32_t> Samplers(const D& description)
{
    std::vector<uint32_t> indices;
    for (const qztexture_index_row& row : description.samplers)
    {
        indices.push_back(row.index);
    }
    return indices;
}

inline std::vector<std::pair<int, int>> Inputs(const D& description)
{
    std::vector<std::pair<int, int>> inputs;
    for (const qzxglshader_vertexinput& input : description.vertex_inputs)
    {
        inputs.push_back({input.location, input.components});
    }
    return inputs;
}

inline std::vector<std::string> Uniforms(const D& description)
{
    std::vector<std::string> names;
    for (const qzxglshader_uniform& uniform : description.uniforms)
    {
        // Type and stage are printed as numbers: a single type 5 uniform in stage 1 reads
        // "center_and_scaling:5[1]1".
        names.push_back(Name(uniform) + ":" + std::to_string(uniform.type) + "[" + std::to_string(uniform.count) + "]" +
                        std::to_string(uniform.stage));
    }
    return names;
}

inline std::vector<std::string> Defines(const qzxglshader& shader)
{
    std::vector<std::string> defines;
    for (const qzstring_view& define : shader.GetDefines())
    {
        defines.push_back(std::string(define.GetText(), define.GetLength()));
    }
    return defines;
}

// index:stages of every sampler.
inline std::vector<std::string> SamplerStages(const D& description)
{
    std::vector<std::string> samplers;
    for (const qztexture_index_row& row : description.samplers)
    {
        samplers.push_back(std::to_string(row.index) + ":" + std::to_string(row.stages));
    }
    return samplers;
}

// Laid out in the OpenGL mode, as the back end does before it hands the description over.
inline D& Describe(qzxglshader& shader, D& description)
{
    // The layout is computed from the rows, so they have to be in place first. The caller keeps
    // ownership of the description that is returned.
    shader.DescribeInterface(description);
    description.ComputeLayout(D::Layout::Std140);
    return description;
}
} // namespace qzxglshader_testing
