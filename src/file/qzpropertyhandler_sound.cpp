/*
 * Blocks met at count 0 become sound objects for the owner, while blocks at a higher count pass on
 * as property texts.
 */
#include "file/qzpropertyhandler_sound.h"

#include "core/strings/qzstring.h"
#include "file/qzpropertyhandler_owner.h"

void qzpropertyhandler_sound::BeginBlock(const qzpropertyfield (&fields)[3])
{
    if (m_Count == 0)
    {
        const qztyped_pointer created = CreateNamed(m_Owner.GetSoundRoot(), fields[2]);
        // Runs before the null test, so a failed creation also replaces the previous sound.
        m_Owner.SetCurrentSound(created);
        if (created.object != nullptr)
        {
            m_Owner.AppendSound(created);
        }
    }
    else
    {
        m_Owner.SetSoundProperty(fields[1].ToString(), fields[2].ToString());
    }
    // Either way the block's content and end come back here.
    ++m_Count;
}
