#include "physics/signal/altimeter.h"

#include "core/types/qzmember_declare.h"

#include <algorithm>
#include <cmath>

void altimeter::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("StaticPressure", &altimeter::m_StaticPressure, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("AltimeterSetting", &altimeter::m_AltimeterSetting, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<double>(
        "PressureAltitude",
        [](const void* object) { return static_cast<const altimeter*>(object)->GetPressureAltitude(); },
        qzmemberbase::kFlagOutput, {"StaticPressure", "AltimeterSetting"}));
}

QZ_REGISTER_TYPE(altimeter);

altimeter::altimeter()
{
    qzmember_BindInput(
        m_AltimeterSetting, []() { return 101325.0; }, nullptr);
}

double altimeter::GetPressureAltitude() const
{
    // The tropospheric law inverted: 288.15/0.0065 m, 1/101325 Pa⁻¹ and the exponent R·L/g. A negative pressure
    // (a wrongly bound input) reads as none, so the gauge shows the top of its scale instead of NaN.
    const double pressure = std::max(m_StaticPressure.Get(), 0.0);
    return 44330.76923076923 * (1.0 - std::pow(pressure * 0.000009869232667160129, 0.19027)) +
           (m_AltimeterSetting.Get() - 101325.0) * 0.083245;
}
