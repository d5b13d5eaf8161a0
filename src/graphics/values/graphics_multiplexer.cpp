#include "graphics/values/graphics_multiplexer.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_valuemath.h"

void graphics_multiplexer::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Inputs", &graphics_multiplexer::m_Inputs, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("InputSelect", &graphics_multiplexer::m_InputSelect, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* node) { return static_cast<const graphics_multiplexer*>(node)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"Inputs", "InputSelect"}));
}

QZ_REGISTER_TYPE(graphics_multiplexer);

qztype& graphics_multiplexer::GetObjectType() const
{
    return qztype::Get<graphics_multiplexer>();
}

double graphics_multiplexer::GetOutput() const
{
    // Truncation toward zero, then the low 32 bits as the index: selections from −1.5 on wrap far past the list.
    // Clamped first, so a huge or NaN selection stays defined.
    const int64_t s = graphics_valuemath_TruncateToInt64(m_InputSelect.Get() + 0.5);
    const uint32_t k = static_cast<uint32_t>(static_cast<uint64_t>(s));
    return k < m_Inputs.GetCount() ? m_Inputs[k].Get() : 0.0;
}
