#include "file/qzpropertyhandler_dynamics.h"

#include "core/qzmemory.h"
#include "core/qztype.h"
#include "file/qzpropertyhandler_object.h"
#include "file/qzpropertyhandler_owner.h"
#include "file/qzpropertyparser.h"

void qzpropertyhandler_dynamics::BeginBlock(const qzpropertyfield (&fields)[3])
{
    if (m_Count != 0)
    {
        ++m_Count;
        return;
    }
    m_Owner.SetMode(qzpropertyhandler_owner::kModeComponents);
    const qztyped_pointer created = CreateNamed(m_Owner.GetComponentRoot(), fields[2]);
    m_Owner.SetCurrentComponent(created);
    if (created.object == nullptr)
    {
        ++m_Count;
        return;
    }
    m_Owner.AppendComponent(created);
    qzpropertyparser& parser = GetParser();
    qzpropertyhandler* filler =
        qzmemory_Create<qzpropertyhandler_object>(parser, m_Owner, *created.type, created.object, 0);
    if (filler == nullptr)
    {
        ++m_Count;
        return;
    }
    parser.Push(filler);
}
