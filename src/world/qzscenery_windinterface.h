#pragma once
#include "physics/aero/qzwindinterface.h"

#include <atomic>
#include <cstdint>

struct qzvector3d;

// The wind service of a loaded scenery: the wind fields answer every query, the flight conditions set the base
// wind and the frame step drives the thermals. Owned by the scenery; installed as the current wind interface by
// the scenery loader. GetWind from the compute and render threads as the wind query allows; the rest on the render
// thread while no physics step runs.
class qzscenery_windinterface : public qzwindinterface
{
public:
    // out is cleared, then the wind query of the wind fields fills it.
    void GetWind(qzvector3d& out, double time, const qzvector3d& position, uint32_t flags, int32_t objectID,
                 double timeTolerance) override;

    // The base wind: speed (m/s), direction (degrees, where the wind comes from) and the strengths of gusts,
    // turbulence and thermals. The thermals' maximum height (m) is not used by the wind fields.
    void SetWind(double speed, double direction, double variation, double turbulence, double thermals,
                 double thermalMaxHeight);

    // The thermals strength the last SetWind received; 0 before any. Any thread.
    double GetThermals() const { return m_Thermals.load(std::memory_order_relaxed); }

    // Once a frame: thermals near the model live on, far ones fade and new ones rise where the light heats the
    // ground; light is the scene's light direction (towards the light).
    void UpdateThermals(const qzvector3d& modelPosition, const qzvector3d& modelVelocity, const qzvector3d& light,
                        double modelRadius);

private:
    std::atomic<double> m_Thermals{0.0};
};
