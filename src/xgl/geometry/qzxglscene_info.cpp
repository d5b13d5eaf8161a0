/*
 * Declares the scene summary's filename and geometry list as members of its type and registers
 * that type.
 */
#include "xgl/geometry/qzxglscene_info.h"

#include "core/types/qzmember_declare.h"

void qzxglscene_info::DeclareMembers(qztype& type)
{
    using C = qzxglscene_info;
    type.AddMember(qzmember_Declare("filename", &C::filename));
    type.AddMember(qzmember_Declare("geometries", &C::geometries));
}

QZ_REGISTER_TYPE(qzxglscene_info);
