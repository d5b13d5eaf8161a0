/*
 * Sets up the ocean shader with a splash map and gathers its per-draw values for the shared water
 * writer. It is built from the water_ocean program with a define, and takes the full table of
 * seven uniforms that the writer expects.
 */
#include "xgl/shaders/water/qzxglshader_water_ocean_splash.h"

#include "xgl/shaders/qzxglshader_interface.h"
#include "xgl/shaders/water/qzxglshader_water.h"

qzxglshader_water_ocean_splash::qzxglshader_water_ocean_splash()
    : qzxglshader("water_ocean_splash", "water_ocean", "QZ_SHADERDEFINE_WATER_SPLASH")
{
}

qzxglshader_description& qzxglshader_water_ocean_splash::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}};
    // The plain ocean's samplers with 2, the splash form's additional map, in front.
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{2}, {3}, {4}, {5}, {6}, {7}, {43}, {44}};
    return qzxglshader_interface{qzxglshader_kWaterUniforms, kInputs, kSamplers}.Describe(description);
}

void qzxglshader_water_ocean_splash::WriteDrawUniforms(const qzvector2d& spaceposOffset, const qzvector2d& waveTime,
                                                       const qzvector3d& waveWeights1, const qzvector3d& waveWeights2,
                                                       const qzvector3d& zenithColor, qztexture* texture2,
                                                       const qzvector2d& splashAreaPosition, double splashAreaSize,
                                                       qztexture* texture3, qztexture* texture4, qztexture* texture5,
                                                       qztexture* texture6, qztexture* texture7,
                                                       const qzxgltexture_set& extra)
{
    // Indices 2 to 7 match the sampler list above; 43 and 44 are not among them and have to come
    // with the extra set.
    const qzxgltexture_set::binding bindings[] = {
        {2, texture2}, {3, texture3}, {4, texture4}, {5, texture5}, {6, texture6}, {7, texture7},
    };
    // The values are listed in the order of the struct, not of the parameters, so zenithColor
    // moves to the end. The struct holds references, which is fine for a temporary used only
    // during this call.
    qzxglshader_WriteWaterDraw(
        *this, {spaceposOffset, waveTime, waveWeights1, waveWeights2, splashAreaPosition, splashAreaSize, zenithColor},
        bindings, extra);
}
