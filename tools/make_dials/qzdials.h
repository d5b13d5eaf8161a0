#pragma once
#include "qzguiart.h"

#include <vector>

// The dial windows' pictures, 256 pixels square, in the project's plain style: "compass" (the rose, north up),
// "compass_arrow" (the wind arrow, pointing up along the whole height), "compass_airplane" (the aircraft seen
// from above, nose up), "vario" and "vario_us" (faces with the climb scale on the left, labelled in m/s and in
// hundreds of ft/min), "vario_scale" (the scale's ticks alone), "speedometer" and "speedometer_us" (km/h and kn)
// and "speedometer_indicator" (the white needle, pointing along +x from the centre), "radar_airplane" and
// "radar_arrow" (the radar's blip and rim arrow, white for tinting). Every tick lies where the
// window's needle points for its value. One thread.
namespace qzdials
{
std::vector<qzguiart::Atlas> DrawDials();
} // namespace qzdials
