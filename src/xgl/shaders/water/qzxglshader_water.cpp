/*
 * Uploads one draw's uniforms and textures for the water shaders that have a splash area. The
 * numbers given to the writer are positions in qzxglshader_kWaterUniforms, so the table and these
 * calls must change together.
 */
#include "xgl/shaders/water/qzxglshader_water.h"

#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

void qzxglshader_WriteWaterDraw(qzxglshader& shader, const qzxglshader_watervalues& values,
                                std::span<const qzxgltexture_set::binding> bindings, const qzxgltexture_set& extra)
{
    qzxglshader_uniformwriter writer(shader);
    writer.Vec2(0, values.spacepos_offset);
    writer.Vec2(1, values.wave_time);
    writer.Vec3(2, values.wave_weights1);
    writer.Vec3(3, values.wave_weights2);
    writer.Vec2(4, values.splash_area_position);
    writer.Float(5, values.splash_area_size);
    // zenith_color is at 6 here but at 4 in the plain ocean's table, so that shader cannot use
    // this function.
    writer.Vec3(6, values.zenith_color);
    qzxgltexture_set textures;
    for (const qzxgltexture_set::binding& binding : bindings)
    {
        textures.Insert(binding);
    }
    for (uint32_t i = 0; i < extra.GetCount(); ++i)
    {
        textures.Insert(extra.GetBinding(i));
    }
    shader.ApplyTextures(nullptr, textures);
}
