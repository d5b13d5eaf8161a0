#include "physics/aero/qzwindinterface.h"

namespace
{
// Not owned; the scenery owns its wind interface.
qzwindinterface* g_CurrentWind = nullptr;
} // namespace

qzwindinterface::~qzwindinterface()
{
    if (g_CurrentWind == this)
    {
        g_CurrentWind = nullptr;
    }
}

qzwindinterface* qzwindinterface::GetCurrent()
{
    return g_CurrentWind;
}

void qzwindinterface::SetCurrent(qzwindinterface* wind)
{
    g_CurrentWind = wind;
}
