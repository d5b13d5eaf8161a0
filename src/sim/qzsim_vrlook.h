#pragma once
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "sim/qzsim_runways.h"

#include <cstdint>
#include <vector>

class rcsim_vrholder;

// The way pilot 0 faces in the headset when a flight starts, the aircraft is reset or moved, or another scenery is
// loaded: along the photo sphere's own direction, else across the nearest runway the aircraft lines up with, else
// toward the aircraft. Render thread.
namespace qzsim_vrlook
{
// What the choice looks at.
struct inputs
{
    qzvector3d viewer; // m
    // The photo sphere the pilot stands at, when it gives a direction (horizontal x, y).
    bool has_sphere_direction = false;
    uint32_t sphere_index = 0;
    double sphere_direction[2] = {1.0, 0.0};
    // Pilot 0's aircraft, when it is in the scene.
    bool has_aircraft = false;
    qzvector3d aircraft_position; // m
    qzquaterniond aircraft_orientation;
    bool glider = false;
    std::vector<qzsim_runway> runways;
};

constexpr double kRunwayReach = 200.0;   // m from the viewer
constexpr double kRunwayAlignment = 0.9; // least dot product of heading and landing direction

// The unit horizontal look direction ((0, 0, 1) when the horizontal vector vanishes); false, and direction left
// alone, when neither a sphere direction nor an aircraft gives one.
bool Compute(const inputs& in, qzvector3d& direction);
} // namespace qzsim_vrlook

namespace qzsim
{
// Recentres the headset at the viewer when asked, then stores pilot 0's VR look direction. Nothing at all
// without a VR system in the holder.
void SetVRLookDirection(rcsim_vrholder* vr, const qzvector3d& viewer, bool recentre);
} // namespace qzsim
