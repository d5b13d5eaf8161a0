#include "graphics/values/graphics_ramp.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_valuemath.h"

#include <cmath>

void graphics_ramp::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &graphics_ramp::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Scale", &graphics_ramp::m_Scale));
    type.AddMember(qzmember_Declare("Range", &graphics_ramp::m_Range));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* node) { return static_cast<const graphics_ramp*>(node)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"Input"}));
}

QZ_REGISTER_TYPE(graphics_ramp);

qztype& graphics_ramp::GetObjectType() const
{
    return qztype::Get<graphics_ramp>();
}

double graphics_ramp::GetOutput() const
{
    const double q = m_Input.Get() / m_Scale;
    // A Scale of 0 (or a non-finite input) has no step to stand on: the value is passed on as it is.
    if (!std::isfinite(q))
    {
        return q;
    }
    // Truncation toward zero, as the steps of negative values are laid out; clamped so huge values stay defined.
    const double n = graphics_valuemath_TruncateToInt32(q + 0.5);
    double r = (q - n) / m_Range;
    if (r < -1.0)
    {
        r = -1.0;
    }
    else if (r > 0.0)
    {
        r = 0.0;
    }
    return n + r;
}
