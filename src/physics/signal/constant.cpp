#include "physics/signal/constant.h"

#include "core/types/qzmember_declare.h"

void constant::DeclareMembers(qztype& type)
{
    // Two keys for one value: a definition may use either, and the one read last stays.
    type.AddMember(qzmember_Declare("Input", &constant::m_Value));
    type.AddMember(qzmember_Declare("Value", &constant::m_Value));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const constant*>(object)->GetOutput(); }, 0x8000007));
    type.SetCategory(0x20);
}

QZ_REGISTER_TYPE(constant);
