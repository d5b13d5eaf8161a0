#include "physics/signal/qzinstrument.h"

#include "core/qzsysdebug.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/model/qzuniverse.h"

#include <cmath>

qzvector3d qzinstrument_GetWind(const qzuniverse& component, double time, const qzvector3d& position)
{
    qzvector3d wind;
    if (qzwindinterface* source = qzwindinterface::GetCurrent())
    {
        const aircraft* airData = component.GetAirData();
        source->GetWind(wind, time, position, 0, airData != nullptr ? airData->GetObjectID() : -1, 0.001);
    }
    return wind;
}

qzvector3d qzinstrument_GetAxisX(const qzuniverse& component)
{
    const aircraft* airData = component.GetAirData();
    return airData != nullptr ? airData->GetAxisX() : qzvector3d{1.0, 0.0, 0.0};
}

qzvector3d qzinstrument_GetAxisY(const qzuniverse& component)
{
    const aircraft* airData = component.GetAirData();
    return airData != nullptr ? airData->GetAxisY() : qzvector3d{0.0, 1.0, 0.0};
}

bool qzinstrument_NormaliseAxis(qzvector3d& axis, const qzvector3d& fallback)
{
    const double length = std::sqrt(qzbodymath_Dot(axis, axis));
    if (!(length > 1e-300) || !std::isfinite(length))
    {
        axis = fallback;
        return false;
    }
    axis = qzbodymath_Scale(axis, 1.0 / length);
    return true;
}

void qzinstrument_WarnNoBody(const qzuniverse& component, const char* consequence)
{
    const qzstring_view module = component.GetObjectType().GetName();
    qzsysdebug::Debug(false, module, "WARNING: %s '%s' has no Body; %s\n", module, component.GetName(), consequence);
}
