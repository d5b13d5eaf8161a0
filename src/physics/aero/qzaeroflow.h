#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/model/qzuniverse.h"

// The wind as the aerodynamic components ask for it: flags 0, keyed by the model's air-data component so
// that the service may answer one model's repeated queries within 1 ms from its cache. Zero without a
// wind interface; a component without air data asks uncached (id 0). Compute thread.
inline qzvector3d qzaeroflow_GetWind(const qzuniverse& component, double time, const qzvector3d& position)
{
    qzvector3d wind = {};
    if (qzwindinterface* service = qzwindinterface::GetCurrent())
    {
        const int32_t id = component.GetAirData() != nullptr ? component.GetAirData()->GetObjectID() : 0;
        service->GetWind(wind, time, position, 0, id, 0.001);
    }
    return wind;
}
