/*
 * Describes the pilot program, which has no uniforms of its own, and moves its callback into the
 * base class, which is set to apply textures and the callback.
 */
#include "xgl/shaders/object/qzxglshader_pilot.h"

#include "xgl/shaders/qzxglshader_interface.h"

#include <utility>

qzxglshader_pilot::qzxglshader_pilot(drawcallback callback)
    : qzxglshader_withcallback("pilot", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_pilot::DescribeInterface(qzxglshader_description& description)
{
    // Input 3, with four components, is declared after input 4, so sorting this list would change
    // the declaration order.
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}, {3, 4}};
    // Each sampler names both stages, unlike the bare entries of the other object shaders.
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12, qzxglshader_description::kStageBoth},
                                                            {13, qzxglshader_description::kStageBoth},
                                                            {27, qzxglshader_description::kStageBoth},
                                                            {43, qzxglshader_description::kStageBoth},
                                                            {44, qzxglshader_description::kStageBoth}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
