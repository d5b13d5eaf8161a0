/*
 * Holds one pointer to the current collision world, without owning that world.
 */
#include "physics/collision/qzcollision_current.h"

namespace
{
qzcollision* g_CurrentCollision = nullptr;
} // namespace

qzcollision* qzcollision_GetCurrent()
{
    return g_CurrentCollision;
}

void qzcollision_SetCurrent(qzcollision* world)
{
    g_CurrentCollision = world;
}
