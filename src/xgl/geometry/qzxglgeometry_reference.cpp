/*
 * Registers the reference type with its declared members; the geometry pointer is not among them,
 * since an address found on load means nothing elsewhere.
 */
#include "xgl/geometry/qzxglgeometry_reference.h"

#include "core/types/qzmember_declare.h"

void qzxglgeometry_reference::DeclareMembers(qztype& type)
{
    using C = qzxglgeometry_reference;
    type.AddMember(qzmember_Declare("name", &C::name));
    type.AddMember(qzmember_Declare("matrix", &C::matrix));
    type.AddMember(qzmember_Declare("ref_id", &C::ref_id));
    type.AddMember(qzmember_Declare("ref_name", &C::ref_name));
}

QZ_REGISTER_TYPE(qzxglgeometry_reference);
