#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// A named wind preset of a scenery, an element of scenery_info::wind_settings.
class wind_setting
{
public:
    QZ_DECLARE_TYPE(wind_setting, void, "wind_setting");

    qzstring name;
    double direction = 0.0;
    double speed = 0.0;
    double turbulence = 0.0;
    double variation = 0.0;
    double thermals = 0.0;
    double thermals_max_height = 4000.0; // m
};
