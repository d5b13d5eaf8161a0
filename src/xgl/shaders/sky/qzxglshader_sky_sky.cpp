/*
 * Declares the interface of the "sky_sky" shader and writes its uniforms. The writer addresses a
 * uniform by its position in kUniforms, so SetSkyUniforms depends on the order of the table in
 * DescribeInterface; the two have to change together. The shader has no samplers, and its uniforms
 * are all read in the vertex stage.
 */
#include "xgl/shaders/sky/qzxglshader_sky_sky.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "xgl/shaders/qzxglshader_interface.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

qzxglshader_sky_sky::qzxglshader_sky_sky()
    : qzxglshader("sky_sky", "")
{
}

qzxglshader_description& qzxglshader_sky_sky::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"sky_sun_position", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"sky_moon_position", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"sky_zenith_direction", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"sky_base_luminance", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"sky_base_gradient", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"sky_sun_halo", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"sky_sun", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"sky_moon", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"sky_world_matrix_orientation", qzxglshader_description::kTypeMat3, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}};
    return qzxglshader_interface{kUniforms, kInputs, {}}.Describe(description);
}

void qzxglshader_sky_sky::SetSkyUniforms(const qzvector3d& sunPosition, const qzvector3d& moonPosition,
                                         const qzvector3d& zenithDirection, const qzvector3d& baseLuminance,
                                         const qzvector3d& baseGradient, const qzvector3d& sunHalo,
                                         const qzvector3d& sun, const qzvector3d& moon,
                                         const qzmatrix3d& worldOrientation)
{
    qzxglshader_uniformwriter writer(*this);
    // The order here has to match the first eight entries of kUniforms, because the loop counter
    // serves both as array position and as uniform index: i = 3 writes baseLuminance to
    // sky_base_luminance. All eight are vec3, so a swapped pair would raise no type error.
    const qzvector3d* vectors[] = {
        &sunPosition, &moonPosition, &zenithDirection, &baseLuminance, &baseGradient, &sunHalo, &sun, &moon};
    for (uint32_t i = 0; i < 8; ++i)
    {
        writer.Vec3(i, *vectors[i]);
    }
    // Index 8 is sky_world_matrix_orientation, the one mat3, right after the vectors at 0 to 7. A
    // vector added before it moves this index and the loop bound.
    writer.Mat3(8, worldOrientation);
}
