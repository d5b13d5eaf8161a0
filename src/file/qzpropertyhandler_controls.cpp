/*
 * Sets the controls mode for a block met at count 0 and creates no object for it.
 */
#include "file/qzpropertyhandler_controls.h"

#include "file/qzpropertyhandler_owner.h"

void qzpropertyhandler_controls::BeginBlock(const qzpropertyfield (&fields)[3])
{
    (void)fields;
    if (m_Count != 0)
    {
        ++m_Count;
        return;
    }
    m_Owner.SetMode(qzpropertyhandler_owner::kModeControls);
}
