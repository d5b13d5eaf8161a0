/*
 * Compares two linked numbers on each read and gives the result as a number, so that it can feed
 * other numeric inputs.
 */
#include "graphics/values/graphics_equal.h"

#include "core/types/qzmember_declare.h"

#include <cmath>

void graphics_equal::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input0", &graphics_equal::m_Input0, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Input1", &graphics_equal::m_Input1, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* node) { return static_cast<const graphics_equal*>(node)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"Input0", "Input1"}));
}

QZ_REGISTER_TYPE(graphics_equal);

qztype& graphics_equal::GetObjectType() const
{
    return qztype::Get<graphics_equal>();
}

double graphics_equal::GetOutput() const
{
    // The tolerance is absolute, whatever the size of the inputs. NaN on either side gives 0, and
    // so do two equal infinities, whose difference is NaN.
    return std::fabs(m_Input0.Get() - m_Input1.Get()) < 1e-6 ? 1.0 : 0.0;
}
