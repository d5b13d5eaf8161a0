/*
 * Binds the blocks inside one object's block to its members by name hash. A plain value goes to
 * the owner's sink and its block is absorbed; a composite member gets a child handler, which takes
 * the content and the end of that block. While m_Depth is above 0 this handler only counts blocks,
 * and an end at depth 0 finishes it.
 */
#include "file/qzpropertyhandler_object.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "file/qzpropertyhandler_array.h"
#include "file/qzpropertyhandler_list.h"
#include "file/qzpropertyhandler_owner.h"
#include "file/qzpropertyparser.h"

qzpropertyhandler_object::qzpropertyhandler_object(qzpropertyparser& parser, qzpropertyhandler_owner& owner,
                                                   const qztype& type, void* object, int32_t depth)
    : qzpropertyhandler(parser)
    , m_Owner(owner)
    , m_Type(type)
    , m_Object(object)
    , m_Depth(depth)
{
}

void qzpropertyhandler_object::HandToSink(qzpropertyhandler_owner& owner, void* object, const qztype& type,
                                          const qzpropertyfield& name, const qzpropertyfield& value)
{
    // Read afresh for each value, so the text follows the section being read now; a mode without a
    // branch drops it silently.
    const int32_t mode = owner.GetMode();
    if (mode == qzpropertyhandler_owner::kModeComponents)
    {
        owner.SetComponentProperty(object, type, name.ToString(), value.ToString());
    }
    else if (mode == qzpropertyhandler_owner::kModeGraphics)
    {
        owner.SetGraphicsProperty(object, type, name.ToString(), value.ToString());
    }
    else if (mode == qzpropertyhandler_owner::kModeControls)
    {
        owner.SetControlsProperty(object, type, name.ToString(), value.ToString());
    }
}

void qzpropertyhandler_object::BeginBlock(const qzpropertyfield (&fields)[3])
{
    // Inside an absorbed block nothing binds: its children belong to it, not to this object.
    if (m_Depth > 0)
    {
        ++m_Depth;
        return;
    }
    const qzpropertyfield& name = fields[1];
    const qzpropertyfield& value = fields[2];
    qzmemberbase* member = m_Type.FindPropertyByHash(name.GetNameHash());
    if (member == nullptr)
    {
        qzsysdebug::Debug(false, "qzfile_properties", "WARNING:  property '%s' not found\n", name.ToString());
        // The unknown block is still open: with one block inside it the depth goes 1, 2, 1, 0, and
        // the next member binds again.
        ++m_Depth;
        return;
    }
    // Values, and geometry lists, are the owner's to parse: it may have to resolve names first.
    if ((member->GetFlags() & qzmemberbase::kFlagGeometryList) != 0 || !member->IsComposite())
    {
        HandToSink(m_Owner, m_Object, m_Type, name, value);
        ++m_Depth;
        return;
    }
    const qztype* valueType = member->GetValueType();
    qzpropertyparser& parser = GetParser();
    qzpropertyhandler* child = nullptr;
    // The empty branch leaves child null, so a composite member without a value type is absorbed
    // below.
    if (valueType == nullptr)
    {
    }
    else if (member->IsArray())
    {
        child = qzmemory_Create<qzpropertyhandler_array>(parser, m_Owner, *member, m_Object);
    }
    else if (member->IsList())
    {
        // The list handler only appends, so without this a second block for the same list would
        // add to the first: blocks of 3 and then 2 records leave 2.
        member->Clear(m_Object);
        child = qzmemory_Create<qzpropertyhandler_list>(parser, m_Owner, *member, m_Object);
    }
    else if (void* record = member->GetAddress(m_Object))
    {
        // The record is filled in place under its own type. The child pops itself at the record's
        // end, so m_Depth here stays 0.
        child = qzmemory_Create<qzpropertyhandler_object>(parser, m_Owner, *valueType, record, 0);
    }
    // Without a handler of its own (no record to fill) the block is absorbed here.
    if (child == nullptr)
    {
        ++m_Depth;
        return;
    }
    parser.Push(child);
}

bool qzpropertyhandler_object::EndBlock()
{
    if (m_Depth == 0)
    {
        return true;
    }
    --m_Depth;
    return false;
}
