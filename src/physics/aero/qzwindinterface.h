#pragma once
#include <cstdint>

struct qzvector3d;

// The scenery's wind service as the model components ask it. The scenery loader makes the real one and
// installs it as the current one; without a loaded scenery there is none and callers use zero wind.
// Installed and removed only while no physics step runs; queried from the compute and render threads.
class qzwindinterface
{
public:
    qzwindinterface() = default;
    qzwindinterface(const qzwindinterface&) = delete;
    qzwindinterface& operator=(const qzwindinterface&) = delete;
    virtual ~qzwindinterface(); // stops being the current one

    // out = the wind velocity at the position (m/s, world). flags choose parts of the wind; objectID keys the
    // asker's cached turbulence (-1: none); a cached value younger than timeTolerance (s) may be reused.
    virtual void GetWind(qzvector3d& out, double time, const qzvector3d& position, uint32_t flags, int32_t objectID,
                         double timeTolerance) = 0;

    static qzwindinterface* GetCurrent(); // null without a scenery
    static void SetCurrent(qzwindinterface* wind);
};
