/*
 * Registers a text and its language identifier under the key names that property files use;
 * neither member's value is checked here.
 */
#include "shell/qzsettings_multi_language_string.h"

#include "core/types/qzmember_declare.h"

void qzsettings_multi_language_string::DeclareMembers(qztype& type)
{
    using R = qzsettings_multi_language_string;
    type.AddMember(qzmember_Declare("language_identifier", &R::language_identifier));
    type.AddMember(qzmember_Declare("text", &R::text));
}

QZ_REGISTER_TYPE(qzsettings_multi_language_string);
