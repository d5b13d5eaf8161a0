#pragma once
#include "core/numerics/qzvector3d.h"

#include <vector>

// One runway of the loaded scenery as the simulator's windows and views see it: the touchdown point it is drawn
// around, its landing direction, the axis across it, its length and width, and the outline of its surface when
// the scenery gives one (empty: none).
struct qzsim_runway
{
    qzvector3d centre;    // m
    qzvector3d direction; // unit, the landing direction
    qzvector3d axis;      // unit, horizontal, across the runway
    double length = 0.0;  // m
    double width = 0.0;   // m
    std::vector<qzvector3d> outline;
};

// Where the runways come from: the contest geometry lives above the simulator core, so the program installs a
// source that copies the current scenery's runways; without one there are none. Render thread.
namespace qzsim_runways
{
using source = void (*)(std::vector<qzsim_runway>& runways);

void SetSource(source runwaySource);
// The runways now; empty without a source.
std::vector<qzsim_runway> Get();
} // namespace qzsim_runways
