/*
 * Registers the record's two strings under their member names in its type record.
 */
#include "physics/model/string_ml.h"

#include "core/types/qzmember_declare.h"

void string_ml::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Language", &string_ml::m_Language));
    type.AddMember(qzmember_Declare("Text", &string_ml::m_Text));
}

QZ_REGISTER_TYPE(string_ml);
