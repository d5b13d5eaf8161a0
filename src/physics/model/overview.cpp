#include "physics/model/overview.h"

#include "core/types/qzmember_declare.h"

void overview::DeclareMembers(qztype& type)
{
    // The low flag bits tell the editor how to show each value.
    type.AddMember(qzmember_Declare("TotalMass", &overview::m_TotalMass, 39));
    type.AddMember(qzmember_Declare("Wingspan", &overview::m_Wingspan, 0));
    type.AddMember(qzmember_Declare("CG", &overview::m_CG, 23));
    type.AddMember(qzmember_Declare("CGy", &overview::m_CGy, 23));
    type.AddMember(qzmember_Declare("CGz", &overview::m_CGz, 23));
    type.SetCategory(32);
}

QZ_REGISTER_TYPE(overview);

overview::overview()
{
    SetName(qzstring("Summary"));
}
