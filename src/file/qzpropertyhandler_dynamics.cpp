/*
 * Creates components by giving the shared section routine the component mode, the component root
 * and the owner's two component hooks.
 */
#include "file/qzpropertyhandler_dynamics.h"

#include "file/qzpropertyhandler_owner.h"

void qzpropertyhandler_dynamics::BeginBlock(const qzpropertyfield (&fields)[3])
{
    BeginObjectBlock(fields, qzpropertyhandler_owner::kModeComponents, m_Owner.GetComponentRoot(),
                     &qzpropertyhandler_owner::SetCurrentComponent, &qzpropertyhandler_owner::AppendComponent);
}
