/*
 * Publishes one program-wide pointer with release and reads it with acquire, so a reader sees the
 * implementation's earlier writes.
 */
#include "physics/model/qzmodel_composites.h"

#include <atomic>

namespace
{
std::atomic<const qzmodel_composites*> g_Composites{nullptr};
} // namespace

const qzmodel_composites* qzmodel_composites::Get()
{
    return g_Composites.load(std::memory_order_acquire);
}

void qzmodel_composites::Set(const qzmodel_composites* composites)
{
    g_Composites.store(composites, std::memory_order_release);
}
