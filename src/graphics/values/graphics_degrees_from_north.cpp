/*
 * Converts a linked angle to a compass bearing whenever Output is read, with nothing cached.
 */
#include "graphics/values/graphics_degrees_from_north.h"

#include "core/types/qzmember_declare.h"

void graphics_degrees_from_north::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &graphics_degrees_from_north::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* node) { return static_cast<const graphics_degrees_from_north*>(node)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"Input"}));
}

QZ_REGISTER_TYPE(graphics_degrees_from_north);

qztype& graphics_degrees_from_north::GetObjectType() const
{
    return qztype::Get<graphics_degrees_from_north>();
}

double graphics_degrees_from_north::GetOutput() const
{
    if (!m_Input.IsConnected())
    {
        // East, the same bearing that an input of 0 gives.
        return 90.0;
    }
    // Radians to degrees. An input of π gives 180, then 90 - 180 + 360 = 270 (west). The threshold
    // below sits just under 90 so that rounding in this product cannot make north read 0.
    const double d = m_Input.Get() * 57.29577951308232;
    // North itself reads 360, not 0, as a compass card is marked.
    return d >= 89.999 ? 90.0 - d + 360.0 : 90.0 - d;
}
