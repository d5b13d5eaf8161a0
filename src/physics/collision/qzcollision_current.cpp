#include "physics/collision/qzcollision_current.h"

namespace
{
qzcollision* g_Current = nullptr;
} // namespace

qzcollision* qzcollision_GetCurrent()
{
    return g_Current;
}

void qzcollision_SetCurrent(qzcollision* world)
{
    g_Current = world;
}
