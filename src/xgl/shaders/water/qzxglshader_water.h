#pragma once
#include "xgl/shaders/qzxglshader_interface.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <span>

class qzxglshader;
struct qzvector2d;
struct qzvector3d;

// What the four ocean shaders share: their uniform tables and the writer behind the three forms with maps.

// The water uniforms in declaration order; spacepos_offset is the only vertex one.
inline constexpr qzxglshader_uniformdecl qzxglshader_kWaterUniforms[] = {
    {"spacepos_offset", qzxglshader_description::kTypeVec2, 1, qzxglshader_description::kStageVertex},
    {"water_wave_time", qzxglshader_description::kTypeVec2, 1, qzxglshader_description::kStageFragment},
    {"water_wave_weights1", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageFragment},
    {"water_wave_weights2", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageFragment},
    {"splash_area_position", qzxglshader_description::kTypeVec2, 1, qzxglshader_description::kStageFragment},
    {"splash_area_size", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageFragment},
    {"zenith_color", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageFragment},
};

// The plain ocean's: the water uniforms without the splash area.
inline constexpr qzxglshader_uniformdecl qzxglshader_kOceanUniforms[] = {
    qzxglshader_kWaterUniforms[0], qzxglshader_kWaterUniforms[1], qzxglshader_kWaterUniforms[2],
    qzxglshader_kWaterUniforms[3], qzxglshader_kWaterUniforms[6],
};

// The per-draw values of the forms with maps, one a uniform.
struct qzxglshader_watervalues
{
    const qzvector2d& spacepos_offset;
    const qzvector2d& wave_time;
    const qzvector3d& wave_weights1;
    const qzvector3d& wave_weights2;
    const qzvector2d& splash_area_position;
    double splash_area_size = 0.0;
    const qzvector3d& zenith_color;
};

// Writes the seven water uniforms, then replaces the shader's texture set by the form's own bindings (in index
// order) followed by every binding of the extra set.
void qzxglshader_WriteWaterDraw(qzxglshader& shader, const qzxglshader_watervalues& values,
                                std::span<const qzxgltexture_set::binding> bindings, const qzxgltexture_set& extra);
