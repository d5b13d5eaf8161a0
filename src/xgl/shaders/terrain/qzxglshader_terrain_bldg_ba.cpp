/*
 * Builds the second kind of building shader from a variant number. The public constructor looks up
 * name and defines once and hands them to the private one; DescribeInterface later derives the
 * samplers from the stored variant.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_bldg_ba.h"

#include <utility>

qzxglshader_terrain_bldg_ba::qzxglshader_terrain_bldg_ba(int32_t variant, drawcallback callback)
    : qzxglshader_terrain_bldg_ba(variant, std::move(callback), qzxglshader_TerrainBldgBaChoice(variant))
{
}

qzxglshader_terrain_bldg_ba::qzxglshader_terrain_bldg_ba(int32_t variant, drawcallback callback,
                                                         const qzxglshader_variantchoice& choice)
    : qzxglshader_withcallback(qzstring_u8::ConstructFromCString(choice.name), "terrain_bldg_ba", std::move(callback),
                               applykind::CallbackOnly, choice.define1, choice.define2, choice.define3)
    , m_Variant(variant)
{
}

qzxglshader_description& qzxglshader_terrain_bldg_ba::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"texcoord_scaling", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}};
    // Backing store for the span returned below, so it has to live until Describe has run. Passing
    // false leaves out sampler 13; variant 2, for example, lists 12, 16, 17, 19, 43 and 44.
    qzxglshader_samplerdecl samplers[8];
    return qzxglshader_interface{kUniforms, kInputs, qzxglshader_TerrainBldgSamplers(m_Variant, false, samplers)}
        .Describe(description);
}
