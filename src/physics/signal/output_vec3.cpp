/*
 * Sends a linked vector as one vector message under an ID looked up from the component's name;
 * RegisterMessages has to run before WriteMessages, since the ID is 0 until then.
 */
#include "physics/signal/output_vec3.h"

#include "core/types/qzmember_declare.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"

void output_vec3::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &output_vec3::m_Input, qzmemberbase::kFlagInputLink));
    type.SetCategory(0x20);
}

QZ_REGISTER_TYPE(output_vec3);

void output_vec3::RegisterMessages(qzmodel& model)
{
    m_MessageID = model.GetMessageID(qzmessage_names_Compose(GetName(), ".Output"));
}

void output_vec3::WriteMessages(qzmessagepump& pump)
{
    pump.SendVector3(static_cast<uint32_t>(m_MessageID), m_Input.Get());
}
