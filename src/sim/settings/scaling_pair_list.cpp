/*
 * Binds only the list to the file; m_Loaded is left out and stays run-time state.
 */
#include "sim/settings/scaling_pair_list.h"

#include "core/types/qzmember_declare.h"

void scaling_pair_list::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("list_", &scaling_pair_list::list_));
}

QZ_REGISTER_TYPE(scaling_pair_list);
