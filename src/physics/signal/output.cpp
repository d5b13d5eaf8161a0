/*
 * Sends a linked number as a float64 message under an ID looked up from the component's name;
 * RegisterMessages has to run before WriteMessages, since the ID is 0 until then.
 */
#include "physics/signal/output.h"

#include "core/types/qzmember_declare.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"

void output::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &output::m_Input, qzmemberbase::kFlagInputLink));
    type.SetCategory(0x20);
}

QZ_REGISTER_TYPE(output);

void output::RegisterMessages(qzmodel& model)
{
    m_MessageID = model.GetMessageID(qzmessage_names_Compose(GetName(), ".Output"));
}

void output::WriteMessages(qzmessagepump& pump)
{
    pump.SendFloat64(static_cast<uint32_t>(m_MessageID), m_Input.Get());
}
