/*
 * Describes the thermal marker shader: the wind arrow's inputs plus texture coordinates, and a
 * sampler at index 12.
 */
#include "xgl/shaders/helpers/qzxglshader_wind_thermal.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_wind_thermal::qzxglshader_wind_thermal()
    : qzxglshader("wind_thermal", "")
{
}

qzxglshader_description& qzxglshader_wind_thermal::DescribeInterface(qzxglshader_description& description)
{
    // The colour is a vec4 for the fragment stage, where the marker texture shapes its alpha.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"wind_thermal_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
