/*
 * Works out a lamp's colour on demand and stores no result. The "Output" getter casts the untyped
 * node back to this class and calls GetOutput, which reads the linked inputs afresh on each call.
 */
#include "graphics/values/graphics_annunciator_color.h"

#include "core/types/qzmember_declare.h"

void graphics_annunciator_color::DeclareMembers(qztype& type)
{
    using C = graphics_annunciator_color;
    type.AddMember(qzmember_Declare("InputColor", &C::m_InputColor, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Input", &C::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("InputTest", &C::m_InputTest, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<qzvector3d>(
        "Output", [](const void* node) { return static_cast<const C*>(node)->GetOutput(); }, qzmemberbase::kFlagOutput,
        {"InputColor", "Input", "InputTest"}));
}

QZ_REGISTER_TYPE(graphics_annunciator_color);

qztype& graphics_annunciator_color::GetObjectType() const
{
    return qztype::Get<graphics_annunciator_color>();
}

qzvector3d graphics_annunciator_color::GetOutput() const
{
    const qzvector3d color = m_InputColor.Get();
    // The connection test comes first, so an unbound InputTest cannot light the lamp. A test value
    // of exactly 0.5 still counts as off.
    if (m_InputTest.IsConnected() && m_InputTest.Get() > 0.5)
    {
        return color;
    }
    const double level = m_Input.Get();
    // The level is not limited, so a value above 1 gives components larger than those of
    // InputColor.
    return {color.x * level, color.y * level, color.z * level};
}
