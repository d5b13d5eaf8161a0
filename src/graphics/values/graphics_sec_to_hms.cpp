/*
 * Publishes one linked time as six clock outputs. Each output is its own instantiation of Hand,
 * which reads the input again through GetSeconds, divides by the unit and wraps the quotient to
 * the dial; nothing is cached between them.
 */
#include "graphics/values/graphics_sec_to_hms.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_valuemath.h"

namespace
{
// Integer division and remainder truncate toward zero, so a negative time counts its hands down from 0.
template <int32_t Divisor, int32_t Modulus> double Hand(const void* node)
{
    const int32_t s = static_cast<const graphics_sec_to_hms*>(node)->GetSeconds();
    const int32_t quotient = s / Divisor;
    // A Modulus of 0 means no wrap. 45296 s gives Hours 12, Hours24 12, Hours12 0 (noon is 0, not
    // 12), Minutes 754, Minutes60 34 and Seconds60 56.
    return static_cast<double>(Modulus > 0 ? quotient % Modulus : quotient);
}
} // namespace

void graphics_sec_to_hms::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &graphics_sec_to_hms::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<double>("Hours", &Hand<3600, 0>, qzmemberbase::kFlagOutput, {"Input"}));
    type.AddMember(qzmember_DeclareOutput<double>("Hours12", &Hand<3600, 12>, qzmemberbase::kFlagOutput, {"Input"}));
    type.AddMember(qzmember_DeclareOutput<double>("Hours24", &Hand<3600, 24>, qzmemberbase::kFlagOutput, {"Input"}));
    type.AddMember(qzmember_DeclareOutput<double>("Minutes", &Hand<60, 0>, qzmemberbase::kFlagOutput, {"Input"}));
    type.AddMember(qzmember_DeclareOutput<double>("Minutes60", &Hand<60, 60>, qzmemberbase::kFlagOutput, {"Input"}));
    type.AddMember(qzmember_DeclareOutput<double>("Seconds60", &Hand<1, 60>, qzmemberbase::kFlagOutput, {"Input"}));
}

QZ_REGISTER_TYPE(graphics_sec_to_hms);

qztype& graphics_sec_to_hms::GetObjectType() const
{
    return qztype::Get<graphics_sec_to_hms>();
}

int32_t graphics_sec_to_hms::GetSeconds() const
{
    return graphics_valuemath_TruncateToInt32(m_Input.Get());
}
