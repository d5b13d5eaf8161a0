#pragma once
#include "core/qzvector3d.h"

// The visual aids drawn for one pilot: the flight-path trail, the position guideline and the two aerobatic
// grids. The training aids implement it over their scene objects; the pilot decides when each is shown.
// Render thread only.
class qzsim_visualaids
{
public:
    virtual ~qzsim_visualaids() = default;

    // restart: the trail starts afresh here. shown: whether it is drawn at all.
    virtual void UpdateFlightPath(bool shown, bool restart, const qzvector3d& aircraftPosition) = 0;
    virtual void UpdateGuideline(const qzvector3d& aircraftPosition, double reach, const qzvector3d& viewPosition,
                                 const qzvector3d& viewDirection) = 0;
    virtual void CreateVirtualGrid(const qzvector3d& point) = 0;
    virtual void CreateF3AGrid(const qzvector3d& point, double angle) = 0; // angle: degrees about the vertical
    virtual void DeleteVirtualGrid() = 0;
    virtual void DeleteF3AGrid() = 0;
};
