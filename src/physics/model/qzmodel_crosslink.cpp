/*
 * Keeps one shared list of link records, built on first use, and nulls the recorded pointer slots
 * when a model goes.
 */
#include "physics/model/qzmodel_crosslink.h"

#include "core/types/qzmemberbase.h"

qzmodel_crosslink* qzmodel_crosslink::Append(qzmodel* owner, qzmodel* target, void* object, const qzmemberbase* member)
{
    return GetList().PushBack(qzmodel_crosslink{owner, target, object, member});
}

qzmodel_crosslinklist& qzmodel_crosslink::GetList()
{
    static qzmodel_crosslinklist list;
    return list;
}

void qzmodel_RemoveLinks(const qzmodel* model)
{
    qzmodel_crosslinklist& list = qzmodel_crosslink::GetList();
    uint64_t i = 0;
    while (i < list.GetCount())
    {
        const qzmodel_crosslink& link = list[i];
        if (link.owner != model && link.target != model)
        {
            ++i;
            continue;
        }
        // The property is a component reference: a pointer slot inside the holding component.
        if (link.member != nullptr)
        {
            if (void** slot = static_cast<void**>(link.member->GetAddress(link.object)); slot != nullptr)
            {
                *slot = nullptr;
            }
        }
        // The slot is nulled first because link refers into the list. The next record then moves
        // to position i, so i stays put; advancing would skip that record.
        list.RemoveAt(i);
    }
}
