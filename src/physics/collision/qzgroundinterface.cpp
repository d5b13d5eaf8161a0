#include "physics/collision/qzgroundinterface.h"

namespace
{
// Not owned; the scenery owns its ground interface.
qzgroundinterface* g_Current = nullptr;
} // namespace

qzgroundinterface::~qzgroundinterface()
{
    if (g_Current == this)
    {
        g_Current = nullptr;
    }
}

qzgroundinterface* qzgroundinterface::GetCurrent()
{
    return g_Current;
}

void qzgroundinterface::SetCurrent(qzgroundinterface* ground)
{
    g_Current = ground;
}

double qzgroundinterface::QueryHeight(const qzvector3d& position)
{
    return g_Current != nullptr ? g_Current->GetHeight(position) : 0.0;
}

qzvector3d qzgroundinterface::QueryNormal(const qzvector3d& position)
{
    return g_Current != nullptr ? g_Current->GetNormal(position) : qzvector3d{0.0, 0.0, 1.0};
}
