/*
 * Turns a linked number into drum angles and a sign, computed on each read. The Drum getters pass
 * their decimal place to GetDrum, which rounds the scaled value at that place and converts the
 * digit to an angle. IsEnabled gates both results: a disabled gauge turns its drums to the blank
 * and its sign to 0.
 */
#include "graphics/values/graphics_drum_gauge.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_valuemath.h"

#include <cmath>
#include <numbers>

namespace
{
// One instance per output, since a getter receives only the node and cannot be told the place.
template <int Place> double Drum(const void* node)
{
    return static_cast<const graphics_drum_gauge*>(node)->GetDrum(Place);
}
} // namespace

void graphics_drum_gauge::DeclareMembers(qztype& type)
{
    using C = graphics_drum_gauge;
    type.AddMember(qzmember_Declare("Input", &C::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("InputEnable", &C::m_InputEnable, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Scaling", &C::m_Scaling));
    type.AddMember(
        qzmember_DeclareOutput<double>("Output1", &Drum<0>, qzmemberbase::kFlagOutput, {"Input", "InputEnable"}));
    type.AddMember(
        qzmember_DeclareOutput<double>("Output10", &Drum<1>, qzmemberbase::kFlagOutput, {"Input", "InputEnable"}));
    type.AddMember(
        qzmember_DeclareOutput<double>("Output100", &Drum<2>, qzmemberbase::kFlagOutput, {"Input", "InputEnable"}));
    type.AddMember(
        qzmember_DeclareOutput<double>("Output1000", &Drum<3>, qzmemberbase::kFlagOutput, {"Input", "InputEnable"}));
    type.AddMember(
        qzmember_DeclareOutput<double>("Output10000", &Drum<4>, qzmemberbase::kFlagOutput, {"Input", "InputEnable"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputSign", [](const void* node) { return static_cast<const C*>(node)->GetSign(); },
        qzmemberbase::kFlagOutput, {"Input", "InputEnable"}));
}

QZ_REGISTER_TYPE(graphics_drum_gauge);

graphics_drum_gauge::graphics_drum_gauge()
{
    // Set at construction, before a definition can bind the input.
    m_InputEnable.function = [] { return 1.0; };
}

qztype& graphics_drum_gauge::GetObjectType() const
{
    return qztype::Get<graphics_drum_gauge>();
}

bool graphics_drum_gauge::IsEnabled() const
{
    // A value of exactly 0.5 counts as disabled.
    return m_InputEnable.IsConnected() && m_InputEnable.Get() > 0.5;
}

// place must be 0 to 4, because it is used directly as the row index into kPlaces.
double graphics_drum_gauge::GetDrum(int place) const
{
    if (!IsEnabled())
    {
        // The blank lies where a tenth digit would be: with a span of 0.93 it is at about 5.84
        // rad, one step past digit 9 at about 5.26 rad.
        return m_Span * 2.0 * std::numbers::pi;
    }
    // clang-format off
    static constexpr double kPlaces[5][2] = {
        {1.0, 0.5}, {0.1, 0.05}, {0.01, 0.005}, {0.001, 0.0005}, {0.0001, 0.00005}};
    // clang-format on
    const double v = std::fabs(m_Input.Get() * m_Scaling);
    // Each place rounds on its own, so a drum turns to its next digit when the value rounds up there.
    const int32_t digit = graphics_valuemath_TruncateToInt32(v * kPlaces[place][0] + kPlaces[place][1]) % 10;
    // A digit step is a tenth of a turn, shrunk by the span. For v = 47.6 the ones drum gets 48.1,
    // cut to 48, digit 8, and stands at 8 × 0.628 × 0.93, about 4.67 rad.
    return digit * 0.6283185307179586 * m_Span;
}

double graphics_drum_gauge::GetSign() const
{
    // An unbound Input has no sign, even while the gauge is enabled.
    if (!IsEnabled() || !m_Input.IsConnected())
    {
        return 0.0;
    }
    const double input = m_Input.Get();
    // Scaling plays no part here, so the dead band of 0.001 is in the units of Input and a
    // negative Scaling does not flip the sign.
    return input > 0.001 ? 1.0 : (input < -0.001 ? -1.0 : 0.0);
}
