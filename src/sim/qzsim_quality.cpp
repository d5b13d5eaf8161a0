#include "sim/qzsim_quality.h"

#include "core/sys/qzsysdebug.h"
#include "scene/draw/qzscene_cullsettings.h"
#include "shell/qzsettings_sim.h"

namespace
{
// Levels index the tables below: anything outside them (a hand-edited file) falls back to the lowest.
int32_t Level(int32_t value, const char* key)
{
    if (value >= 0 && value < qzsim_quality::kLevels)
    {
        return value;
    }
    qzsysdebug::Debug(false, "qzsim_quality", "WARNING: %s = %d is not a level from 0 to 3; 0 is used\n", key, value);
    return 0;
}

constexpr double kBias[qzsim_quality::kLevels] = {0.05, 0.025, 0.0, 0.0};
constexpr double kLodFactor[qzsim_quality::kLevels] = {0.002, 0.001, 0.0005, 0.0005};
constexpr double kSecondDetail[qzsim_quality::kLevels] = {0.1, 0.1, 0.1, 0.05};
constexpr double kThirdDetail[qzsim_quality::kLevels] = {0.025, 0.025, 0.01, 0.01};
constexpr uint8_t kWater[qzsim_quality::kLevels][4] = {{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}};
constexpr int32_t kCascades[qzsim_quality::kLevels] = {1, 4, 6, 8};
// The sky impostor's texels against the view's pixels: half at the lowest level, as the clouds' own image had
// (they are soft and the sky a smooth gradient), up to the view's own density at the highest.
constexpr double kSkyImpostorDensity[qzsim_quality::kLevels] = {0.5, 0.6, 0.75, 1.0};

void SetWater(qzsim_quality& quality, int32_t level)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        quality.water_flags[i] = kWater[level][i];
    }
}

void SetDetail(qzsim_quality& quality, int32_t level)
{
    quality.lod_factor = kLodFactor[level];
    quality.shadow_min_radius = kSecondDetail[level];
    quality.interior_min_radius = kThirdDetail[level];
}
} // namespace

qzsim_quality qzsim_quality::FromSettings(const qzsettings_sim& settings)
{
    qzsim_quality quality;
    if (settings.graphics_use_custom_settings)
    {
        qzsysdebug::Debug(false, "sim", "using custom quality: texq=%u  terq=%u shdq=%u  objq=%u  treq=%u  wq=%u\n",
                          uint32_t(settings.graphics_quality_texture), uint32_t(settings.graphics_quality_terrain_mesh),
                          uint32_t(settings.graphics_quality_shadow), uint32_t(settings.graphics_quality_obj_density),
                          uint32_t(settings.graphics_quality_tree), uint32_t(settings.graphics_quality_water));
        const int32_t texture = Level(settings.graphics_quality_texture, "graphics_quality_texture");
        quality.low_textures = texture < 2;
        quality.sky_impostor_density = kSkyImpostorDensity[texture];
        quality.hdr_option = texture >= 2 ? 2 : 1;
        quality.shadow_level = Level(settings.graphics_quality_shadow, "graphics_quality_shadow");
        quality.shadow_bias = kBias[quality.shadow_level];
        quality.shadow_map_size = settings.graphics_quality_map_resolution == 3 ? 4096 : 2048;
        SetDetail(quality, Level(settings.graphics_quality_obj_density, "graphics_quality_obj_density"));
        SetWater(quality, Level(settings.graphics_quality_water, "graphics_quality_water"));
        // The terrain and tree levels are the scenery's to read.
        return quality;
    }
    const int32_t level = Level(settings.graphics_quality, "graphics_quality");
    quality.shadow_level = level;
    quality.shadow_bias = kBias[level];
    SetDetail(quality, level);
    SetWater(quality, level);
    quality.shadow_map_size = level == 3 ? 4096 : 2048;
    quality.low_textures = level < 2;
    quality.sky_impostor_density = kSkyImpostorDensity[level];
    // The lowest level is the one for a machine without a strong graphics processor: its views are drawn without
    // multisampling, which on a software rasteriser costs every sample's depth, stencil and colour and a resolve.
    quality.hdr_option = level >= 2 ? 2 : (level == 1 ? 1 : 0);
    return quality;
}

int32_t qzsim_quality::GetCascadeCount() const
{
    return kCascades[shadow_level >= 0 && shadow_level < kLevels ? shadow_level : 0];
}

void qzsim_quality::ApplyTo(qzscene_cullsettings& cull) const
{
    cull.LodFactor = lod_factor;
    cull.ShadowMinRadius = shadow_min_radius;
    cull.InteriorMinRadius = interior_min_radius;
}

bool qzsim_shadowsetup::Update(const qzsim_quality& quality, bool force)
{
    const int32_t cascades = quality.GetCascadeCount();
    if (!force && cascades == cascade_count && quality.shadow_map_size == map_size && quality.shadow_bias == bias &&
        quality.IsSingleMap() == single_map)
    {
        return false;
    }
    cascade_count = cascades;
    map_size = quality.shadow_map_size;
    bias = quality.shadow_bias;
    single_map = quality.IsSingleMap();
    far_distance = kFarDistance;
    return true;
}
