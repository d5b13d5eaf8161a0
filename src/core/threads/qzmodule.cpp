/*
 * Modules add themselves to a registry while being constructed, and InitAll and ShutdownAll walk
 * that list. InitAll sorts it in place, so a later ShutdownAll uses the same ascending order, not
 * the reverse. A module constructed after InitAll would stay uninitialised.
 */
#include "core/threads/qzmodule.h"

#include "core/sys/qzsysdebug.h"

qzmodule::qzmodule(list& registry)
    : m_Registry(&registry)
{
    // The derived object is not built yet, so its virtual functions cannot be called here; the
    // order value is read later, when InitAll sorts.
    registry.PushBack(this);
}

qzmodule::~qzmodule()
{
    m_Registry->FreeAll();
}

qzmodule::list& qzmodule::GetModuleList()
{
    // Built on first use, so modules constructed by any file's initialisers find it.
    static list modules;
    return modules;
}

void qzmodule::InitAll(list& modules)
{
    if (modules.IsEmpty())
    {
        return;
    }
    if (modules.GetCount() >= 2)
    {
        list::QuickSort(modules, 0, int64_t(modules.GetCount()) - 1, qzmodule_CompareOrder);
    }
    qzsysdebug::Debug(false, "qzmodule", "(%u modules) ", uint32_t(modules.GetCount()));
    for (qzmodule* module : modules)
    {
        qzsysdebug::Debug(false, "qzmodule", "(%s,%d) ", module->GetName(), module->GetOrder());
    }
    qzsysdebug::Debug(false, "qzmodule", "\n");
    qzsysdebug::Debug(false, "qzmodule", "init modules=");
    // Each module's own fragment joins this line; a failure does not stop the others.
    for (qzmodule* module : modules)
    {
        if (module->Init() < 0)
        {
            qzsysdebug::Debug(true, "qzmodule", "(module init %s failed)\n", module->GetName());
        }
    }
    qzsysdebug::Debug(false, "qzmodule", "done\n");
}

void qzmodule::ShutdownAll(list& modules)
{
    for (qzmodule* module : modules)
    {
        module->Shutdown();
    }
}

int qzmodule_CompareOrder(const qzmodule* a, const qzmodule* b)
{
    const int32_t orderA = a->GetOrder();
    const int32_t orderB = b->GetOrder();
    // Comparing avoids the overflow a subtraction could hit, as with orders 2147483647 and -1.
    if (orderB < orderA)
    {
        return 1;
    }
    if (orderA < orderB)
    {
        return -1;
    }
    return 0;
}
