#include "file/qzpropertyhandler_list.h"

#include "core/qzmemberbase.h"
#include "core/qzmemory.h"
#include "core/qztype.h"
#include "file/qzpropertyhandler_object.h"
#include "file/qzpropertyparser.h"

qzpropertyhandler_list::qzpropertyhandler_list(qzpropertyparser& parser, qzpropertyhandler_owner& owner,
                                               const qzmemberbase& member, void* object)
    : qzpropertyhandler(parser)
    , m_Owner(owner)
    , m_Member(member)
    , m_Object(object)
{
}

void qzpropertyhandler_list::BeginBlock(const qzpropertyfield (&fields)[3])
{
    (void)fields;
    if (m_Absorbed > 0)
    {
        ++m_Absorbed;
        return;
    }
    const qztype* type = m_Member.GetValueType();
    void* element = type != nullptr ? m_Member.AppendNew(m_Object) : nullptr;
    qzpropertyhandler* child = nullptr;
    if (element != nullptr)
    {
        qzpropertyparser& parser = GetParser();
        child = qzmemory_Create<qzpropertyhandler_object>(parser, m_Owner, *type, element, 0);
    }
    // No element (allocation failed): the block and its content must not end the list early.
    if (child == nullptr)
    {
        ++m_Absorbed;
        return;
    }
    GetParser().Push(child);
}

bool qzpropertyhandler_list::EndBlock()
{
    if (m_Absorbed == 0)
    {
        return true;
    }
    --m_Absorbed;
    return false;
}
