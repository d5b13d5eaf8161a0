/*
 * Declares the interface of the "terrain_bldgag" shader. Input 4 has three components here,
 * against two in qzxglshader_terrain_bldg_ba, and samplers 33 and 39 are listed instead of 12 and
 * 19.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_bldgag.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_terrain_bldgag::qzxglshader_terrain_bldgag()
    : qzxglshader("terrain_bldgag", "")
{
}

qzxglshader_description& qzxglshader_terrain_bldgag::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 3}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{33}, {39}, {43}, {44}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
