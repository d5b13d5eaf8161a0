/*
 * Holds one process-wide pointer in an atomic that Set replaces and Get reads, without ever
 * deleting the object.
 */
#include "scene/models/qzscene_modelservices.h"

#include <atomic>

namespace
{
std::atomic<const qzscene_modelservices*> g_Services{nullptr};
} // namespace

const qzscene_modelservices* qzscene_modelservices::Get()
{
    return g_Services.load();
}

void qzscene_modelservices::Set(const qzscene_modelservices* services)
{
    g_Services.store(services);
}
