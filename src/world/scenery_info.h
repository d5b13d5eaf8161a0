#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qztype.h"
#include "world/description.h"
#include "world/dynamic_object.h"
#include "world/photo_sphere.h"
#include "world/start_position.h"
#include "world/wind_setting.h"
#include "world/windfield.h"

// The description part of a loaded scenery: its start positions, photo spheres, movable objects, wind
// presets, wind-field boxes, texts and environment values. Filled by the scenery reader while the scenery
// loads; afterwards only read (simulator, scene, picker). No lock.
class scenery_info
{
public:
    QZ_DECLARE_TYPE(scenery_info, void, "scenery_info");

    qzlist<start_position> start_positions;
    qzlist<photo_sphere> photo_spheres; // not empty: a photo scenery
    qzlist<dynamic_object> dynamic_objects;
    qzlist<wind_setting> wind_settings;
    qzlist<windfield> windfields;
    qzlist<description> descriptions_ml; // one per language, in file order
    double time_of_day = 0.4;            // fraction of the day
    double visibility = 1.0;
    bool has_ocean = false;
    double ocean_level_base = 0.0;       // m
    double ocean_level_delta = 0.2;      // m
    double height_offset = 0.0;          // m
    bool fixed_view_force_height = true; // not registered
    double sun_backlight_strength = 1.0;
    bool f3a_grid = false;
    double f3a_grid_angle = 0.0;
    qzvector3d f3a_grid_position; // m, world
};
