/*
 * Declares the interface of the "terrain_navigation_guide" shader. One three-component input and
 * no samplers are listed; guide_color is read in the fragment stage, so the vertices carry no
 * colour of their own.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_navigation_guide.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_terrain_navigation_guide::qzxglshader_terrain_navigation_guide()
    : qzxglshader("terrain_navigation_guide", "")
{
}

qzxglshader_description& qzxglshader_terrain_navigation_guide::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"guide_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}};
    return qzxglshader_interface{kUniforms, kInputs, {}}.Describe(description);
}
