/*
 * Declares the interface of the "sky_stars" shader: three vertex inputs, no samplers and one
 * vertex-stage matrix. The class has no setter for star_equatorial_to_horizon, so its user has to
 * write that uniform, at index 0.
 */
#include "xgl/shaders/sky/qzxglshader_sky_stars.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_sky_stars::qzxglshader_sky_stars()
    : qzxglshader("sky_stars", "")
{
}

qzxglshader_description& qzxglshader_sky_stars::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"star_equatorial_to_horizon", qzxglshader_description::kTypeMat3, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}, {2, 4}, {4, 3}};
    return qzxglshader_interface{kUniforms, kInputs, {}}.Describe(description);
}
