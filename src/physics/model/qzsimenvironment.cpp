/*
 * Keeps the current environment service and the scenery's water in plain globals that the static
 * methods read and write. They have no lock, which is why changes must stay outside a physics
 * step.
 */
#include "physics/model/qzsimenvironment.h"

namespace
{
// Not owned; the simulator owns its environment service.
qzsimenvironment* g_CurrentEnvironment = nullptr;
bool g_HasSceneryWater = false;
double g_SceneryWaterLevel = 0.0; // m
} // namespace

qzsimenvironment::~qzsimenvironment()
{
    // Destroying a service that has already been replaced must leave its successor installed.
    if (g_CurrentEnvironment == this)
    {
        g_CurrentEnvironment = nullptr;
    }
}

qzsimenvironment* qzsimenvironment::GetCurrent()
{
    return g_CurrentEnvironment;
}

void qzsimenvironment::SetCurrent(qzsimenvironment* environment)
{
    g_CurrentEnvironment = environment;
}

double qzsimenvironment::QueryGroundHeight(const qzvector3d& position)
{
    return g_CurrentEnvironment != nullptr ? g_CurrentEnvironment->GetGroundHeight(position) : 0.0;
}

void qzsimenvironment::SetSceneryWater(bool hasWater, double level)
{
    g_HasSceneryWater = hasWater;
    g_SceneryWaterLevel = level;
}

bool qzsimenvironment::HasSceneryWater()
{
    return g_HasSceneryWater;
}

double qzsimenvironment::GetSceneryWaterLevel()
{
    // The level comes back whatever the water flag says, and 0 is also a valid level, so ask
    // HasSceneryWater first.
    return g_SceneryWaterLevel;
}
