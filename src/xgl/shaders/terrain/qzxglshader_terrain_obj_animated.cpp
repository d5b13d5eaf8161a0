/*
 * Declares the interface of the "terrain_obj_animated" shader, with four vertex inputs, five
 * samplers and no uniforms in the table.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_obj_animated.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_terrain_obj_animated::qzxglshader_terrain_obj_animated()
    : qzxglshader("terrain_obj_animated", "")
{
}

qzxglshader_description& qzxglshader_terrain_obj_animated::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}, {3, 4}};
    // Each entry names its stages instead of leaving them to the default, since these samplers are
    // declared for the vertex stage as well as the fragment stage. The depth form keeps only 27.
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12, qzxglshader_description::kStageBoth},
                                                            {19, qzxglshader_description::kStageBoth},
                                                            {27, qzxglshader_description::kStageBoth},
                                                            {43, qzxglshader_description::kStageBoth},
                                                            {44, qzxglshader_description::kStageBoth}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
