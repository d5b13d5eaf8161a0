/*
 * Describes the wind arrow shader, whose colour comes from one uniform instead of the vertices.
 */
#include "xgl/shaders/helpers/qzxglshader_wind_arrow.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_wind_arrow::qzxglshader_wind_arrow()
    : qzxglshader("wind_arrow", "")
{
}

qzxglshader_description& qzxglshader_wind_arrow::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"wind_arrow_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}};
    // The empty last list means no sampler is declared, which is why the inputs hold no
    // two-component texture coordinates either.
    return qzxglshader_interface{kUniforms, kInputs, {}}.Describe(description);
}
