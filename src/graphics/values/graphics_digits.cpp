/*
 * Splits one linked number into separate digit outputs and a sign. Each digit getter calls
 * GetNumber again and picks its own decimal place, so the digits agree as long as Input does not
 * change between reads. The sign is taken from the raw input, not from the rounded number.
 */
#include "graphics/values/graphics_digits.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_valuemath.h"

#include <cmath>

namespace
{
// The divisor is a template argument because an output getter receives only the node. For 4097,
// Digit<10> gives 409 % 10 = 9. Higher places are dropped: 123456 shows as 23456.
template <int32_t Divisor> double Digit(const void* node)
{
    return static_cast<double>(static_cast<const graphics_digits*>(node)->GetNumber() / Divisor % 10);
}
} // namespace

void graphics_digits::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &graphics_digits::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<double>("Output1", &Digit<1>, qzmemberbase::kFlagOutput, {"Input"}));
    type.AddMember(qzmember_DeclareOutput<double>("Output10", &Digit<10>, qzmemberbase::kFlagOutput, {"Input"}));
    type.AddMember(qzmember_DeclareOutput<double>("Output100", &Digit<100>, qzmemberbase::kFlagOutput, {"Input"}));
    type.AddMember(qzmember_DeclareOutput<double>("Output1000", &Digit<1000>, qzmemberbase::kFlagOutput, {"Input"}));
    type.AddMember(qzmember_DeclareOutput<double>("Output10000", &Digit<10000>, qzmemberbase::kFlagOutput, {"Input"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputSign", [](const void* node) { return static_cast<const graphics_digits*>(node)->GetSign(); },
        qzmemberbase::kFlagOutput, {"Input"}));
}

QZ_REGISTER_TYPE(graphics_digits);

qztype& graphics_digits::GetObjectType() const
{
    return qztype::Get<graphics_digits>();
}

int32_t graphics_digits::GetNumber() const
{
    // Taking the absolute value first keeps the later % 10 from giving negative digits.
    return graphics_valuemath_TruncateToInt32(std::fabs(m_Input.Get()) + 0.5);
}

double graphics_digits::GetSign() const
{
    const double input = m_Input.Get();
    // An input of -0.3 gives -1 here although its digits are all 0. NaN fails both comparisons and
    // gives 0.
    return input > 1e-6 ? 1.0 : (input < -1e-6 ? -1.0 : 0.0);
}
