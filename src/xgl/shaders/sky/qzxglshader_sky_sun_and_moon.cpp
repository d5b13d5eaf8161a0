/*
 * Declares the interface of the "sky_sun_and_moon" shader and, in SetTexture, prepares it for a
 * draw by applying one texture and then both uniforms.
 */
#include "xgl/shaders/sky/qzxglshader_sky_sun_and_moon.h"

#include "xgl/shaders/qzxglshader_interface.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qzxgltexture_set.h"

qzxglshader_sky_sun_and_moon::qzxglshader_sky_sun_and_moon()
    : qzxglshader("sky_sun_and_moon", "")
{
}

qzxglshader_description& qzxglshader_sky_sun_and_moon::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"uni_disc_size", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"uni_fade", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}

void qzxglshader_sky_sun_and_moon::SetTexture(qztexture* texture)
{
    qzxgltexture_set single;
    single.Add(0, texture);
    ApplyTextures(nullptr, single);
    qzxglshader_uniformwriter writer(*this);
    // Indices 0 and 1 follow kUniforms: uni_disc_size, then uni_fade. Both are floats, so
    // reordering the table without these lines would swap the two values unnoticed.
    writer.Float(0, 2.0);
    writer.Float(1, 0.4);
}
