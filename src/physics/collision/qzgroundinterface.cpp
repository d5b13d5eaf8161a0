/*
 * Keeps one program-wide pointer to the current ground service and routes the static height and
 * normal queries through it, with flat ground at z = 0 as the fallback.
 */
#include "physics/collision/qzgroundinterface.h"

namespace
{
// Not owned; the scenery owns its ground interface.
qzgroundinterface* g_CurrentGround = nullptr;
} // namespace

qzgroundinterface::~qzgroundinterface()
{
    // Destroying a service that has already been replaced must leave its successor installed.
    if (g_CurrentGround == this)
    {
        g_CurrentGround = nullptr;
    }
}

qzgroundinterface* qzgroundinterface::GetCurrent()
{
    return g_CurrentGround;
}

void qzgroundinterface::SetCurrent(qzgroundinterface* ground)
{
    g_CurrentGround = ground;
}

double qzgroundinterface::QueryHeight(const qzvector3d& position)
{
    return g_CurrentGround != nullptr ? g_CurrentGround->GetHeight(position) : 0.0;
}

qzvector3d qzgroundinterface::QueryNormal(const qzvector3d& position)
{
    return g_CurrentGround != nullptr ? g_CurrentGround->GetNormal(position) : qzvector3d{0.0, 0.0, 1.0};
}
