#include "world/qzsceneryconditions.h"

void qzsceneryconditions::Assign(const qzsceneryconditions& source)
{
    if (&source != this)
    {
        *this = source;
    }
}

void qzsceneryconditions::MoveAssign(qzsceneryconditions& source)
{
    if (&source == this)
    {
        return;
    }
    // The string move may hand this record's old heap text back; the source is to end up empty.
    name.MoveAssign(source.name);
    source.name.Clear();
    wind_setting_name.MoveAssign(source.wind_setting_name);
    source.wind_setting_name.Clear();
    wind_direction = source.wind_direction;
    wind_speed = source.wind_speed;
    wind_turbulence = source.wind_turbulence;
    wind_variation = source.wind_variation;
    wind_thermals = source.wind_thermals;
    wind_thermal_max_height = source.wind_thermal_max_height;
    visibility = source.visibility;
    clouds = source.clouds;
}
