/*
 * Draws point-light sprites with one texture, a colour and a size, both read in the vertex stage.
 * SetTextureColorAndSize writes its values by their position in the table that DescribeInterface
 * declares.
 */
#include "xgl/shaders/object/qzxglshader_point_light.h"

#include "core/numerics/qzvector4d.h"
#include "xgl/shaders/qzxglshader_interface.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qzxgltexture_set.h"

qzxglshader_point_light::qzxglshader_point_light()
    : qzxglshader("point_light", "")
{
}

qzxglshader_description& qzxglshader_point_light::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"pointlight_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
        {"pointlight_size", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}

void qzxglshader_point_light::SetTextureColorAndSize(qztexture* texture, const qzvector4d& colour, double size)
{
    qzxgltexture_set single;
    single.Add(0, texture);
    // The base copies the set, so the local one may go out of scope; the draw argument is not read
    // there, hence null.
    ApplyTextures(nullptr, single);
    qzxglshader_uniformwriter writer(*this);
    // Index 0 is pointlight_color and 1 is pointlight_size, so reordering kUniforms means changing
    // these too.
    writer.Vec4(0, colour);
    writer.Float(1, size);
}
