#include "physics/model/overview_helicopter.h"

#include "core/types/qzmember_declare.h"

template <> qztype& qztype::Get<overview_helicopter>()
{
    // Both records enter qzuniverse's derived list when built; CreateByName takes the first of a name.
    overview::GetType();
    static qztype_class<overview_helicopter> type;
    return type;
}

void overview_helicopter::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("TotalMass", &overview_helicopter::m_TotalMass, 7));
    type.AddMember(qzmember_Declare("CG", &overview_helicopter::m_CG, 7));
    type.AddMember(qzmember_Declare("CGy", &overview_helicopter::m_CGy, 7));
    type.AddMember(qzmember_Declare("CGz", &overview_helicopter::m_CGz, 7));
    type.SetCategory(32);
}

QZ_REGISTER_TYPE(overview_helicopter);
