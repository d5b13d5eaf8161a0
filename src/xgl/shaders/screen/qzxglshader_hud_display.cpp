/*
 * Sets up the "hud_display" shader: its callback handling, fixed at construction, and the
 * interface it declares, which is one fragment-stage vector, one input and one sampler.
 */
#include "xgl/shaders/screen/qzxglshader_hud_display.h"

#include "xgl/shaders/qzxglshader_interface.h"

#include <utility>

qzxglshader_hud_display::qzxglshader_hud_display(drawcallback callback)
    : qzxglshader_withcallback("hud_display", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_hud_display::DescribeInterface(qzxglshader_description& description)
{
    // The position in this list is the index a uniform writer takes, so uni_head_position is
    // written with Vec3 at index 0.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"uni_head_position", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{19}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
