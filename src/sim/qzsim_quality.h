#pragma once
#include <cstdint>

class qzsettings_sim;
struct qzscene_cullsettings;

// The graphics-quality values the simulator's start-up works out from the settings before the scene exists,
// from one overall level or the custom levels. A value record; render thread.
struct qzsim_quality
{
    static constexpr int32_t kLevels = 4; // 0 to 3

    // The caller holds the settings mutex. A level outside 0 to 3 counts as 0, with a warning.
    static qzsim_quality FromSettings(const qzsettings_sim& settings);

    // Shadow cascades of the level: 1 (one map fitted around the model) for 0, then 4, 6 and 8.
    int32_t GetCascadeCount() const;

    bool IsSingleMap() const { return shadow_level == 0; }

    // The three detail values into the scene's culling settings; the view distance stays.
    void ApplyTo(qzscene_cullsettings& cull) const;

    double lod_factor = 0.01;
    double shadow_min_radius = 0.25;   // m; the second detail value: smaller visual-node objects cast no shadow
    double interior_min_radius = -1.0; // m; the third: smaller interior parts only in interior views
    int32_t shadow_level = 0;
    double shadow_bias = 0.05;
    int32_t shadow_map_size = 2048;        // texels a side
    uint8_t water_flags[4] = {1, 0, 1, 0}; // refraction, reflection, splash, the fourth feature
    uint8_t hdr_option = 1;
    bool low_textures = false;         // the renderer's low-texture switch
    double sky_impostor_density = 0.5; // the sky impostor's texels against the view's pixels
};

// The shadow set-up of the last start-up: a second start-up with the same values keeps the shadow maps.
struct qzsim_shadowsetup
{
    static constexpr double kFarDistance = 4000.0; // m

    // True, with the new values kept, when the shadows must be initialised (again): a changed cascade count,
    // map size, bias or single-map choice, or force.
    bool Update(const qzsim_quality& quality, bool force);

    int32_t cascade_count = -1; // none set up yet
    int32_t map_size = 0;
    double bias = 0.0;
    bool single_map = false;
    double far_distance = 0.0; // m
};
