/*
 * Registers the record type and ties its four strings to the names they carry in a language file,
 * which must stay unchanged.
 */
#include "file/qzstring_multilanguage.h"

#include "core/types/qzmember_declare.h"

void qzstring_multilanguage::DeclareMembers(qztype& type)
{
    using C = qzstring_multilanguage;
    type.AddMember(qzmember_Declare("file", &C::m_File));
    type.AddMember(qzmember_Declare("class", &C::m_Class));
    type.AddMember(qzmember_Declare("original", &C::m_Original));
    type.AddMember(qzmember_Declare("translat", &C::m_Translat));
}

QZ_REGISTER_TYPE(qzstring_multilanguage);
