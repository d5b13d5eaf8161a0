/*
 * Registers the list type and exposes its records as a single named member.
 */
#include "file/qzstring_multilanguage_list.h"

#include "core/types/qzmember_declare.h"

void qzstring_multilanguage_list::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("qzstring_multilanguage_list", &qzstring_multilanguage_list::m_Records));
}

QZ_REGISTER_TYPE(qzstring_multilanguage_list);
