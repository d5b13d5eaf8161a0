/*
 * Declares the interface of the "terrain_obj_animated_depth" shader. Compared with
 * qzxglshader_terrain_obj_animated it drops input 4 and every sampler but 27, which is declared
 * for the vertex stage alone.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_obj_animated_depth.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_terrain_obj_animated_depth::qzxglshader_terrain_obj_animated_depth()
    : qzxglshader("terrain_obj_animated_depth", "")
{
}

qzxglshader_description& qzxglshader_terrain_obj_animated_depth::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {3, 4}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{27, qzxglshader_description::kStageVertex}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
