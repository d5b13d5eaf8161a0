/*
 * Scales a fixed colour by one linked number each time Output is read, keeping no result between
 * reads.
 */
#include "graphics/values/graphics_color.h"

#include "core/types/qzmember_declare.h"

void graphics_color::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &graphics_color::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<qzvector3d>(
        "Output", [](const void* node) { return static_cast<const graphics_color*>(node)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"Input"}));
    // Declared without the link flag, unlike Input, and so left out of Output's dependency list.
    type.AddMember(qzmember_Declare("Color", &graphics_color::m_Color));
}

QZ_REGISTER_TYPE(graphics_color);

qztype& graphics_color::GetObjectType() const
{
    return qztype::Get<graphics_color>();
}

qzvector3d graphics_color::GetOutput() const
{
    const double level = m_Input.Get();
    // Color (1, 0.5, 0) at level 0.5 gives (0.5, 0.25, 0); the level is not limited to 0 to 1.
    return {m_Color.x * level, m_Color.y * level, m_Color.z * level};
}
