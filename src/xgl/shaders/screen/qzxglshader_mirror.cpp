/*
 * Sets up the "mirror" shader, which runs its callback after the texture set is copied and
 * declares five fragment-stage vectors for that callback or other drawing code to fill.
 */
#include "xgl/shaders/screen/qzxglshader_mirror.h"

#include "xgl/shaders/qzxglshader_interface.h"

#include <utility>

qzxglshader_mirror::qzxglshader_mirror(drawcallback callback)
    : qzxglshader_withcallback("mirror", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_mirror::DescribeInterface(qzxglshader_description& description)
{
    // List order gives the writer's indices: uni_head_position is 0, the three view axes are 1 to
    // 3 and uni_uvd is 4. Inserting an entry in the middle shifts the later ones, and code that
    // writes by number must follow.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"uni_head_position", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageFragment},
        {"uni_view_x", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageFragment},
        {"uni_view_y", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageFragment},
        {"uni_view_z", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageFragment},
        {"uni_uvd", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{19}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
