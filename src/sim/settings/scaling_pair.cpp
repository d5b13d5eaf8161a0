/*
 * Binds an aircraft configuration's name and its three factors to the keys they are stored under;
 * changing a key string would orphan values saved under the old one.
 */
#include "sim/settings/scaling_pair.h"

#include "core/types/qzmember_declare.h"

void scaling_pair::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Configuration", &scaling_pair::m_Configuration));
    type.AddMember(qzmember_Declare("ModelSizeScaling", &scaling_pair::m_ModelSizeScaling));
    type.AddMember(qzmember_Declare("ModelMassScaling", &scaling_pair::m_ModelMassScaling));
    type.AddMember(qzmember_Declare("ModelStalling", &scaling_pair::m_ModelStalling));
}

QZ_REGISTER_TYPE(scaling_pair);
