/*
 * Adapts the wind interface to the process-wide wind field functions, passing on queries, base
 * wind and thermal updates; its one piece of state is the last thermals strength.
 */
#include "world/qzscenery_windinterface.h"

#include "core/numerics/qzvector3d.h"
#include "world/qzwindfield_thermals.h"
#include "world/qzwindfield_wind.h"

void qzscenery_windinterface::GetWind(qzvector3d& out, double time, const qzvector3d& position, uint32_t flags,
                                      int32_t objectID, double timeTolerance)
{
    // position must not refer to out, because this clearing would zero it before the query reads
    // it.
    out = {};
    qzwindfield_GetWind(time, position, out, flags, objectID, timeTolerance);
}

void qzscenery_windinterface::SetWind(double speed, double direction, double variation, double turbulence,
                                      double thermals, double thermalMaxHeight)
{
    (void)thermalMaxHeight;
    // Relaxed order is enough, since readers take this number alone and infer nothing about other
    // data from it.
    m_Thermals.store(thermals, std::memory_order_relaxed);
    qzwindfield_SetWind(speed, direction, variation, turbulence, thermals);
}

void qzscenery_windinterface::UpdateThermals(const qzvector3d& modelPosition, const qzvector3d& modelVelocity,
                                             const qzvector3d& light, double modelRadius)
{
    // The scene's light direction points towards the light; the thermals take the way the light travels.
    const qzvector3d travel = {-light.x, -light.y, -light.z};
    qzwindfield_UpdateThermals(modelPosition, modelVelocity, travel, modelRadius);
}
