/*
 * Chooses a section handler by the hash of a block's name field; the type and value fields play no
 * part. The pushed handler starts at count 0 and receives the blocks that follow until an end
 * finishes it, after which blocks arrive here again.
 */
#include "file/qzpropertyhandler_model.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstringhash.h"
#include "file/qzpropertyhandler_controls.h"
#include "file/qzpropertyhandler_dynamics.h"
#include "file/qzpropertyhandler_graphics.h"
#include "file/qzpropertyhandler_sound.h"
#include "file/qzpropertyparser.h"

qzpropertyhandler_model::qzpropertyhandler_model(qzpropertyparser& parser, qzpropertyhandler_owner& owner)
    : qzpropertyhandler(parser)
    , m_Owner(owner)
{
}

void qzpropertyhandler_model::BeginBlock(const qzpropertyfield (&fields)[3])
{
    qzpropertyparser& parser = GetParser();
    const uint64_t hash = fields[1].GetNameHash();
    // Nesting is not checked: a "graphics" block inside a block of an unknown name still opens a
    // section and is counted.
    if (hash == qzstringhash("dynamics").value)
    {
        parser.Push(qzmemory_Create<qzpropertyhandler_dynamics>(parser, m_Owner, 0));
        ++m_SectionCount;
    }
    else if (hash == qzstringhash("graphics").value)
    {
        parser.Push(qzmemory_Create<qzpropertyhandler_graphics>(parser, m_Owner, 0));
        ++m_SectionCount;
    }
    else if (hash == qzstringhash("sound").value)
    {
        parser.Push(qzmemory_Create<qzpropertyhandler_sound>(parser, m_Owner, 0));
        ++m_SectionCount;
    }
    else if (hash == qzstringhash("controls").value)
    {
        parser.Push(qzmemory_Create<qzpropertyhandler_controls>(parser, m_Owner, 0));
        ++m_SectionCount;
    }
}
