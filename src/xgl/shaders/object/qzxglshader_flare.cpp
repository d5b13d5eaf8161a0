/*
 * Describes the flare program and sets up its texture and its one uniform for a draw.
 * SetTextureAndFadeSize binds through a set made for the call, then packs both numbers into a
 * single vec2.
 */
#include "xgl/shaders/object/qzxglshader_flare.h"

#include "core/numerics/qzvector2d.h"
#include "xgl/shaders/qzxglshader_interface.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qzxgltexture_set.h"

qzxglshader_flare::qzxglshader_flare()
    : qzxglshader("flare", "")
{
}

qzxglshader_description& qzxglshader_flare::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"flare_fade_and_size", qzxglshader_description::kTypeVec2, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}

void qzxglshader_flare::SetTextureAndFadeSize(qztexture* texture, double fade, double size)
{
    qzxgltexture_set single;
    single.Add(0, texture);
    ApplyTextures(nullptr, single);
    // Fade goes in x and size in y, so a fade of 0.5 and a size of 2 are written as (0.5, 2).
    qzxglshader_uniformwriter(*this).Vec2(0, qzvector2d{fade, size});
}
