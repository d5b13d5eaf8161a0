/*
 * Registers both types and ties the names "id", "en", "tl" and "tl_list" to their fields, so code
 * can reach them by name.
 */
#include "file/ml_list.h"

#include "core/types/qzmember_declare.h"

void ml::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("id", &ml::m_Id));
    type.AddMember(qzmember_Declare("en", &ml::m_En));
    type.AddMember(qzmember_Declare("tl", &ml::m_Tl));
}

void ml_list::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("tl_list", &ml_list::m_TlList));
}

QZ_REGISTER_TYPE(ml);
QZ_REGISTER_TYPE(ml_list);
