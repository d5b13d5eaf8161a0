/*
 * Replays a shader class's constant tables into a description, which is reset first so that
 * describing into one already filled does not add to its old entries.
 */
#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_description& qzxglshader_interface::Describe(qzxglshader_description& description) const
{
    description.Reset();
    for (const qzxglshader_uniformdecl& uniform : uniforms)
    {
        description.AddUniform(uniform.name, uniform.type, uniform.count, uniform.stage);
    }
    for (const qzxglshader_inputdecl& input : inputs)
    {
        description.AddVertexInput(input.location, input.components, kFloatComponents);
    }
    for (const qzxglshader_samplerdecl& sampler : samplers)
    {
        description.AddTexture(sampler.index, sampler.stage);
    }
    return description;
}
