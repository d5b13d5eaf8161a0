/*
 * Registers the texts of a description with the type system; the text member goes under the key
 * "description", and region is added before country.
 */
#include "world/description.h"

#include "core/types/qzmember_declare.h"

void description::DeclareMembers(qztype& type)
{
    using R = description;
    type.AddMember(qzmember_Declare("language", &R::language));
    type.AddMember(qzmember_Declare("name", &R::name));
    type.AddMember(qzmember_Declare("region", &R::region));
    type.AddMember(qzmember_Declare("country", &R::country));
    type.AddMember(qzmember_Declare("description", &R::text));
}

QZ_REGISTER_TYPE(description);
