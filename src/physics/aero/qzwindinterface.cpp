#include "physics/aero/qzwindinterface.h"

namespace
{
// Not owned; the scenery owns its wind interface.
qzwindinterface* g_Current = nullptr;
} // namespace

qzwindinterface::~qzwindinterface()
{
    if (g_Current == this)
    {
        g_Current = nullptr;
    }
}

qzwindinterface* qzwindinterface::GetCurrent()
{
    return g_Current;
}

void qzwindinterface::SetCurrent(qzwindinterface* wind)
{
    g_Current = wind;
}
