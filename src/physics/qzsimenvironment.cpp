/*
 * Keeps one process-wide pointer to the current environment and answers ground-height queries
 * through it, or with 0.0 while none is set.
 */
#include "physics/qzsimenvironment.h"

namespace
{
// Not owned; the simulator owns its environment service.
qzsimenvironment* g_Current = nullptr;
} // namespace

qzsimenvironment::~qzsimenvironment()
{
    // Another environment may have become current since; its registration must survive this
    // destruction.
    if (g_Current == this)
    {
        g_Current = nullptr;
    }
}

qzsimenvironment* qzsimenvironment::GetCurrent()
{
    return g_Current;
}

void qzsimenvironment::SetCurrent(qzsimenvironment* environment)
{
    g_Current = environment;
}

double qzsimenvironment::QueryGroundHeight(const qzvector3d& position)
{
    return g_Current != nullptr ? g_Current->GetGroundHeight(position) : 0.0;
}
