#pragma once
#include "core/numerics/qzvector3d.h"

// The scenery's ground service as physics components and effects ask it: the terrain height and normal under a
// position, smoothed to the size of the asker. The scenery loader makes the real one and installs it as the
// current one; without a loaded scenery there is none and callers take the ground at z = 0 with normal (0, 0, 1).
// Installed and removed only while no physics step runs; queried from the compute and render threads.
class qzgroundinterface
{
public:
    qzgroundinterface() = default;
    qzgroundinterface(const qzgroundinterface&) = delete;
    qzgroundinterface& operator=(const qzgroundinterface&) = delete;
    virtual ~qzgroundinterface(); // stops being the current one

    // m, world z of the terrain under the position.
    virtual double GetHeight(const qzvector3d& position) = 0;
    // The unit terrain normal under the position, at the finest detail.
    virtual qzvector3d GetNormal(const qzvector3d& position) = 0;
    // Both; the height is returned.
    virtual double GetHeightAndNormal(const qzvector3d& position, qzvector3d& normal) = 0;
    // Both, with the normal of the terrain smoothed over twice the radius (m), as a body of that size feels it.
    virtual double GetHeightAndNormalForSize(const qzvector3d& position, double radius, qzvector3d& normal) = 0;

    static qzgroundinterface* GetCurrent(); // null without a scenery
    static void SetCurrent(qzgroundinterface* ground);

    // Through the current service: 0 and (0, 0, 1) without one.
    static double QueryHeight(const qzvector3d& position);
    static qzvector3d QueryNormal(const qzvector3d& position);
};
