/*
 * Declares the interface of the "terrain_atc" shader: three vertex inputs and the single sampler
 * 12, with no uniforms of its own in the table.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_atc.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_terrain_atc::qzxglshader_terrain_atc()
    : qzxglshader("terrain_atc", "")
{
}

qzxglshader_description& qzxglshader_terrain_atc::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
