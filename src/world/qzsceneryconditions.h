#pragma once
#include "core/strings/qzstring.h"
#include "world/qzsettings_clouds.h"

// The flight conditions: wind, visibility and clouds, under a display name. A scenery brings a default and
// four presets (qzsceneryconditions_scenery); the simulator settings hold the current one. Not a
// registered record: its values reach files through the simulator's scenery configuration. No lock of its own.
class qzsceneryconditions
{
public:
    // Copies every value, texts included.
    void Assign(const qzsceneryconditions& source);
    // Takes the two texts over (the source's become empty) and copies the numbers and the clouds.
    void MoveAssign(qzsceneryconditions& source);

    qzstring name;               // display name; for a scenery's presets a localised text such as "clear"
    qzstring wind_setting_name;  // the scenery wind preset whose values were taken over
    double wind_direction = 0.0; // degrees
    double wind_speed = 0.0;     // m/s
    double wind_turbulence = 0.0;
    double wind_variation = 0.0;
    double wind_thermals = 0.0;              // thermal strength
    double wind_thermal_max_height = 4000.0; // m
    double visibility = 1.0;                 // 0..1
    qzsettings_clouds clouds;                // three layers, each a cover and a height
};
