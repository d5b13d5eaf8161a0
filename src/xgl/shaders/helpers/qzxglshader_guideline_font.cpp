/*
 * Describes the distance label shader and sets its state for one draw. The uniform table and
 * WriteDrawUniforms are tied by position: the writer addresses a uniform by its index in the
 * table, not by its name.
 */
#include "xgl/shaders/helpers/qzxglshader_guideline_font.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector4d.h"
#include "xgl/shaders/qzxglshader_interface.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qzxgltexture_set.h"

qzxglshader_guideline_font::qzxglshader_guideline_font()
    : qzxglshader("guideline_font", "")
{
}

qzxglshader_description& qzxglshader_guideline_font::DescribeInterface(qzxglshader_description& description)
{
    // The order fixes the indices used in WriteDrawUniforms, from colour at 0 to transform at 4.
    // Moving or inserting an entry means changing the writer calls with it, and each call must fit
    // the declared type.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"guideline_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
        {"guideline_distance", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"guideline_size_factor", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"guideline_shadow", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"guideline_transform", qzxglshader_description::kTypeMat3, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}

// The parameters do not follow the table: colour comes last here but is written at index 0, and
// transform comes second but is written at index 4.
void qzxglshader_guideline_font::WriteDrawUniforms(qztexture* texture, const qzmatrix3d& transform, double distance,
                                                   double sizeFactor, double shadow, const qzvector4d& color)
{
    qzxgltexture_set single;
    // Index 0 matches the one sampler declared in DescribeInterface.
    single.Add(0, texture);
    ApplyTextures(nullptr, single);
    qzxglshader_uniformwriter writer(*this);
    writer.Vec4(0, color);
    writer.Float(1, distance);
    writer.Float(2, sizeFactor);
    writer.Float(3, shadow);
    writer.Mat3(4, transform);
}
