/*
 * Registers a block that pulls its input in each Compute and passes the scaled value straight to
 * the debug text, keeping no result.
 */
#include "physics/signal/probe.h"

#include "core/types/qzmember_declare.h"
#include "physics/visual/qzdebugdraw.h"

void probe::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &probe::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Description", &probe::m_Description));
    type.AddMember(qzmember_Declare("Unit", &probe::m_Unit));
    type.AddMember(qzmember_Declare("Scaling", &probe::m_Scaling));
    type.SetCategory(0x20);
}

QZ_REGISTER_TYPE(probe);

probe::probe()
    : m_Description("probe")
{
}

void probe::Compute(double)
{
    // Scaling affects only the label: 0.5 with a Scaling of 100 shows 50.
    qzdebugdraw_Text(m_Description, m_Input.Get() * m_Scaling, m_Unit);
}
