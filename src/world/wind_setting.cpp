/*
 * Makes the values of a wind preset known to the type system, each under a text equal to its
 * field's name; the text, not the field, decides the registered name.
 */
#include "world/wind_setting.h"

#include "core/types/qzmember_declare.h"

void wind_setting::DeclareMembers(qztype& type)
{
    using R = wind_setting;
    type.AddMember(qzmember_Declare("name", &R::name));
    type.AddMember(qzmember_Declare("direction", &R::direction));
    type.AddMember(qzmember_Declare("speed", &R::speed));
    type.AddMember(qzmember_Declare("turbulence", &R::turbulence));
    type.AddMember(qzmember_Declare("variation", &R::variation));
    type.AddMember(qzmember_Declare("thermals", &R::thermals));
    type.AddMember(qzmember_Declare("thermals_max_height", &R::thermals_max_height));
}

QZ_REGISTER_TYPE(wind_setting);
