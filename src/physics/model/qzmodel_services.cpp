/*
 * Holds the installed services in one atomic pointer; the release store and acquire load publish
 * the finished object together with its address.
 */
#include "physics/model/qzmodel_services.h"

#include <atomic>

namespace
{
std::atomic<const qzmodel_services*> g_Services{nullptr};
} // namespace

const qzmodel_services* qzmodel_services::Get()
{
    return g_Services.load(std::memory_order_acquire);
}

void qzmodel_services::Set(const qzmodel_services* services)
{
    g_Services.store(services, std::memory_order_release);
}
