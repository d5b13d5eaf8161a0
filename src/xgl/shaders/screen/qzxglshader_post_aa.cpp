/*
 * Sets up the "post_aa" shader and declares its interface: one fragment-stage uniform, two inputs
 * and one sampler.
 */
#include "xgl/shaders/screen/qzxglshader_post_aa.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_post_aa::qzxglshader_post_aa()
    : qzxglshader("post_aa", "")
{
}

qzxglshader_description& qzxglshader_post_aa::DescribeInterface(qzxglshader_description& description)
{
    // The filter's step is index 0 for a uniform writer and takes two floats, so it is written
    // with Vec2.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"inv_tex_size", qzxglshader_description::kTypeVec2, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
