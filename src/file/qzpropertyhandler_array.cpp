/*
 * Matches element blocks to elements by their order alone. A block that has an element gets an
 * object handler, which takes its content and its end, so this handler sees only the ends of
 * absorbed blocks and of the array itself.
 */
#include "file/qzpropertyhandler_array.h"

#include "core/memory/qzmemory.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "file/qzpropertyhandler_object.h"
#include "file/qzpropertyparser.h"

qzpropertyhandler_array::qzpropertyhandler_array(qzpropertyparser& parser, qzpropertyhandler_owner& owner,
                                                 const qzmemberbase& member, void* object)
    : qzpropertyhandler(parser)
    , m_Member(member)
    , m_Object(object)
    , m_Owner(owner)
{
}

void qzpropertyhandler_array::BeginBlock(const qzpropertyfield (&fields)[3])
{
    (void)fields;
    if (m_Absorbed > 0)
    {
        ++m_Absorbed;
        return;
    }
    const qztype* type = m_Member.GetValueType();
    void* element = NextElement(type);
    qzpropertyhandler* child = nullptr;
    if (element != nullptr)
    {
        qzpropertyparser& parser = GetParser();
        child = qzmemory_Create<qzpropertyhandler_object>(parser, m_Owner, *type, element, 0);
    }
    // No element there: the block and its content must not end the array or list early.
    if (child == nullptr)
    {
        ++m_Absorbed;
        return;
    }
    GetParser().Push(child);
}

void* qzpropertyhandler_array::NextElement(const qztype* type)
{
    void* element = m_Member.GetElementAddress(m_Object, static_cast<uint64_t>(m_NextIndex));
    // Advances even when the block ends up absorbed, so a later block never fills the place of an
    // earlier one.
    ++m_NextIndex;
    return type != nullptr ? element : nullptr;
}

bool qzpropertyhandler_array::EndBlock()
{
    if (m_Absorbed == 0)
    {
        return true;
    }
    // An absorbed element with one inner block counts 1, 2, then 1, 0; the end after that finds 0
    // and finishes the handler.
    --m_Absorbed;
    return false;
}
