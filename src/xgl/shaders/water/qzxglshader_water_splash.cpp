/*
 * Declares the splash particle program, which reads one texture and a two-component velocity in
 * the fragment stage and has no per-draw writer of its own.
 */
#include "xgl/shaders/water/qzxglshader_water_splash.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_water_splash::qzxglshader_water_splash()
    : qzxglshader("water_splash", "")
{
}

qzxglshader_description& qzxglshader_water_splash::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"splash_velocity", qzxglshader_description::kTypeVec2, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
