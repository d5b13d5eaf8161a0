/*
 * Owns a model's geometries and creates scenes through a replaceable factory held in one
 * process-wide atomic pointer, so a factory has to be installed before the Create calls meant to
 * use it.
 */
#include "physics/visual/qzxglscene_base.h"

#include "core/memory/qzmemory.h"
#include "physics/visual/qzxglgeometry_base.h"

#include <atomic>

namespace
{
std::atomic<qzxglscene_base::Factory> g_Factory{nullptr};
} // namespace

qzxglscene_base::~qzxglscene_base()
{
    // Virtual calls no longer reach a derived class here, so a derived scene must release its own
    // data in its own destructor.
    qzxglscene_base::Destroy();
}

void qzxglscene_base::Clear()
{
    for (qzxglgeometry_base* geometry : geometries)
    {
        qzmemory_Destroy(geometry);
    }
    geometries.Clear();
}

void qzxglscene_base::Destroy()
{
    qzxglscene_base::Clear();
    geometries.FreeAll();
}

void qzxglscene_base::SetFactory(Factory factory)
{
    g_Factory.store(factory, std::memory_order_release);
}

qzxglscene_base* qzxglscene_base::Create()
{
    const Factory factory = g_Factory.load(std::memory_order_acquire);
    if (factory != nullptr)
    {
        return factory();
    }
    return qzmemory_Create<qzxglscene_base>();
}
