/*
 * Registers the placement type with the type system, declaring all three of its fields under their
 * own names.
 */
#include "xgl/geometry/qzxglgeometry_virtual.h"

#include "core/types/qzmember_declare.h"

void qzxglgeometry_virtual::DeclareMembers(qztype& type)
{
    using C = qzxglgeometry_virtual;
    type.AddMember(qzmember_Declare("name", &C::name));
    type.AddMember(qzmember_Declare("tag", &C::tag));
    type.AddMember(qzmember_Declare("matrix", &C::matrix));
}

QZ_REGISTER_TYPE(qzxglgeometry_virtual);
