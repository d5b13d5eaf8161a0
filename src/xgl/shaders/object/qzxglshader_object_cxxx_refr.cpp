/*
 * Describes the object_cxxx_refr program and hands its callback to the base class, which is set to
 * apply textures and the callback.
 */
#include "xgl/shaders/object/qzxglshader_object_cxxx_refr.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_object_cxxx_refr::qzxglshader_object_cxxx_refr(const drawcallback& callback)
    : qzxglshader_withcallback("object_cxxx_refr", "", callback, applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_object_cxxx_refr::DescribeInterface(qzxglshader_description& description)
{
    // As the sole uniform declared here, world_matrix has position 0; adding another before it
    // would shift the index the callback has to use.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"world_matrix", qzxglshader_description::kTypeMat4, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}, {18}, {43}, {44}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
