/*
 * Runs the same section routine as the components do, but with the graphics mode, root and hooks
 * of the owner.
 */
#include "file/qzpropertyhandler_graphics.h"

#include "file/qzpropertyhandler_owner.h"

void qzpropertyhandler_graphics::BeginBlock(const qzpropertyfield (&fields)[3])
{
    BeginObjectBlock(fields, qzpropertyhandler_owner::kModeGraphics, m_Owner.GetGraphicsRoot(),
                     &qzpropertyhandler_owner::SetCurrentGraphics, &qzpropertyhandler_owner::AppendGraphics);
}
