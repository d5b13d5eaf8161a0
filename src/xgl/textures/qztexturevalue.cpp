/*
 * Ties the record's seven fields to text names through member pointers, so renaming a C++ field
 * leaves its declared name alone, while editing a string changes the name it is declared under.
 */
#include "xgl/textures/qztexturevalue.h"

#include "core/types/qzmember_declare.h"

void qztexturevalue::DeclareMembers(qztype& descriptor)
{
    using C = qztexturevalue;
    descriptor.AddMember(qzmember_Declare("type", &C::type));
    descriptor.AddMember(qzmember_Declare("target", &C::target));
    descriptor.AddMember(qzmember_Declare("width", &C::width));
    descriptor.AddMember(qzmember_Declare("height", &C::height));
    descriptor.AddMember(qzmember_Declare("depth", &C::depth));
    descriptor.AddMember(qzmember_Declare("nummipmap", &C::nummipmap));
    descriptor.AddMember(qzmember_Declare("data", &C::data));
}

QZ_REGISTER_TYPE(qztexturevalue);
