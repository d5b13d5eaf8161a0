#include "gui/base/qzguidispatchscope.h"

#include "core/memory/qzlist.h"
#include "gui/base/qzguiobject.h"

namespace
{
qzlist<qzgui*> g_Doomed;          // in request order
qzlist<qzguiobject*> g_Compacted; // each once (its pending flag)
} // namespace

void qzguidispatchscope::QueueDelete(qzgui* object)
{
    g_Doomed.PushBack(object);
    s_Pending = true;
}

void qzguidispatchscope::QueueCompact(qzguiobject* object)
{
    if (object->m_CompactPending)
    {
        return;
    }
    object->m_CompactPending = true;
    g_Compacted.PushBack(object);
    s_Pending = true;
}

void qzguidispatchscope::Forget(qzguiobject* object)
{
    for (std::uint64_t i = 0; i < g_Compacted.count; ++i)
    {
        if (g_Compacted[i] == object)
        {
            g_Compacted.RemoveAt(i);
            break;
        }
    }
    object->m_CompactPending = false;
}

void qzguidispatchscope::Flush()
{
    // Destructors run with no scope open, so a subtree goes depth-first as a direct delete would take it; one
    // that dispatches again opens and flushes its own scope, which finds the global lists taken over here.
    while (g_Compacted.count > 0 || g_Doomed.count > 0)
    {
        qzlist<qzguiobject*> compacted;
        compacted.Swap(g_Compacted);
        for (std::uint64_t i = 0; i < compacted.count; ++i)
        {
            compacted[i]->m_CompactPending = false;
            compacted[i]->CompactLists();
        }
        qzlist<qzgui*> doomed;
        doomed.Swap(g_Doomed);
        for (std::uint64_t i = 0; i < doomed.count; ++i)
        {
            qzgui::Destroy(doomed[i]);
        }
    }
    s_Pending = false;
}
