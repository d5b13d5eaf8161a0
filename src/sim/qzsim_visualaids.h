#pragma once
#include "core/numerics/qzvector3d.h"

#include <cstdint>

class qzsim_followedmodel;

// The visual aids drawn for one pilot: the flight-path trail, the position guideline and the two aerobatic
// grids. The training aids implement it over their scene objects; the pilot decides when each is shown.
// Render thread only.
class qzsim_visualaids
{
public:
    // Gives each pilot slot its aids when the pilot is made; null leaves the pilot without them.
    using provider = qzsim_visualaids* (*)(int32_t slot);

    virtual ~qzsim_visualaids() = default;

    // restart: the trail starts afresh here. shown: whether it is drawn at all. frameTime in s.
    virtual void UpdateFlightPath(bool shown, bool restart, const qzsim_followedmodel& aircraft, double frameTime) = 0;
    // The trail is emptied and starts again from the aircraft's next position.
    virtual void ClearFlightPath() = 0;
    // Builds (true) or removes (false) the guideline; the same again does nothing.
    virtual void ShowGuideline(bool shown) = 0;
    virtual void UpdateGuideline(const qzvector3d& aircraftPosition, double reach, const qzvector3d& viewPosition,
                                 const qzvector3d& viewDirection) = 0;
    virtual void CreateVirtualGrid(const qzvector3d& point) = 0;
    virtual void CreateF3AGrid(const qzvector3d& point, double angle) = 0; // angle: degrees about the vertical
    virtual void DeleteVirtualGrid() = 0;
    virtual void DeleteF3AGrid() = 0;

    // The program sets the provider once at start-up, before the pilots are made.
    static void SetProvider(provider aidsProvider);
    static qzsim_visualaids* ForSlot(int32_t slot);
};
