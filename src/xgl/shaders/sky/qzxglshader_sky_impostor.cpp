/*
 * Sets up the "sky_impostor" shader and binds its two per-draw values, a cube map and a 3x3
 * matrix, in one call.
 */
#include "xgl/shaders/sky/qzxglshader_sky_impostor.h"

#include "core/numerics/qzmatrix3d.h"
#include "xgl/shaders/qzxglshader_interface.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qzxgltexture_set.h"

namespace
{
// Shared by the sampler declaration and SetImpostor, so the texture is bound at the index the
// shader declares.
constexpr uint32_t kEnvironmentIndex = 17; // QZ_TEXTURE_ENVIRONMENT
} // namespace

qzxglshader_sky_impostor::qzxglshader_sky_impostor()
    : qzxglshader("sky_impostor", "")
{
}

qzxglshader_description& qzxglshader_sky_impostor::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"impostor_axes", qzxglshader_description::kTypeMat3, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{kEnvironmentIndex}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}

void qzxglshader_sky_impostor::SetImpostor(qztexture* cubeMap, const qzmatrix3d& axes)
{
    qzxgltexture_set single;
    single.Add(kEnvironmentIndex, cubeMap);
    ApplyTextures(nullptr, single);
    // Index 0 is impostor_axes, the only entry of kUniforms. When the layout holds no offset for
    // it, the writer drops the axes silently, so they must be set again once the shader has its
    // layout.
    qzxglshader_uniformwriter(*this).Mat3(0, axes);
}
