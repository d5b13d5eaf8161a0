/*
 * Keeps one function pointer for the whole process in an atomic and calls it on request.
 */
#include "graphics/qzgraphics_standardshaders.h"

#include <atomic>

namespace
{
std::atomic<qzgraphics_standardshaders::assigner> g_Assign{nullptr};
} // namespace

void qzgraphics_standardshaders::Set(assigner assign)
{
    g_Assign.store(assign);
}

qzgraphics_standardshaders::assigner qzgraphics_standardshaders::Get()
{
    return g_Assign.load();
}

bool qzgraphics_standardshaders::Assign(qzxglgeometry& geometry)
{
    // One load serves both the null test and the call, so a Set in between cannot turn the call
    // into one through null.
    const assigner assign = g_Assign.load();
    if (assign == nullptr)
    {
        return false;
    }
    assign(geometry);
    return true;
}
