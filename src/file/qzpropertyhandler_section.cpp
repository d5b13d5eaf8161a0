/*
 * Shared base of the sections whose blocks create objects. For a block met at count 0 it sets the
 * owner's mode, creates the class named in the value field, makes the result current, appends it
 * and pushes an object handler to fill it. Blocks that get no handler are counted in m_Count, and
 * an end at count 0 finishes the section.
 */
#include "file/qzpropertyhandler_section.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qztype.h"
#include "file/qzpropertyhandler_object.h"
#include "file/qzpropertyhandler_owner.h"
#include "file/qzpropertyparser.h"

qzpropertyhandler_section::qzpropertyhandler_section(qzpropertyparser& parser, qzpropertyhandler_owner& owner,
                                                     int32_t count)
    : qzpropertyhandler(parser)
    , m_Owner(owner)
    , m_Count(count)
{
}

bool qzpropertyhandler_section::EndBlock()
{
    if (m_Count == 0)
    {
        return true;
    }
    --m_Count;
    return false;
}

qztyped_pointer qzpropertyhandler_section::CreateNamed(const qztype* root, const qzpropertyfield& value)
{
    const qzstring_u8 className = qzstring_u8::ConstructFromString(value.ToString());
    qztyped_pointer created;
    if (root != nullptr)
    {
        created = root->CreateByName(className);
    }
    if (created.object == nullptr)
    {
        qzsysdebug::Debug(false, "qzmodelmanager", "\nWARNING: cannot create %s\n", className);
        return qztyped_pointer{};
    }
    return created;
}

void qzpropertyhandler_section::BeginObjectBlock(const qzpropertyfield (&fields)[3], int32_t mode, const qztype* root,
                                                 owner_hook setCurrent, owner_hook append)
{
    if (m_Count != 0)
    {
        ++m_Count;
        return;
    }
    m_Owner.SetMode(mode);
    // The result goes to setCurrent even when it is null, so the owner does not go on treating the
    // previous object as current.
    const qztyped_pointer created = CreateNamed(root, fields[2]);
    (m_Owner.*setCurrent)(created);
    if (created.object == nullptr)
    {
        // A failed class with one inner block counts 1, 2, 1, 0; the next block is then tried
        // afresh.
        ++m_Count;
        return;
    }
    (m_Owner.*append)(created);
    qzpropertyparser& parser = GetParser();
    qzpropertyhandler* filler =
        qzmemory_Create<qzpropertyhandler_object>(parser, m_Owner, *created.type, created.object, 0);
    // The owner already holds the object here, so it stays in the list unfilled and must not be
    // deleted.
    if (filler == nullptr)
    {
        ++m_Count;
        return;
    }
    parser.Push(filler);
}
