#include "physics/signal/airspeed_indicator.h"

#include "core/types/qzmember_declare.h"

#include <cmath>

void airspeed_indicator::DeclareMembers(qztype& type)
{
    type.AddMember(
        qzmember_Declare("StaticPressure", &airspeed_indicator::m_StaticPressure, qzmemberbase::kFlagInputLink));
    type.AddMember(
        qzmember_Declare("TotalPressure", &airspeed_indicator::m_TotalPressure, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<double>(
        "IndicatedAirspeed",
        [](const void* object) { return static_cast<const airspeed_indicator*>(object)->GetIndicatedAirspeed(); },
        qzmemberbase::kFlagOutput, {"StaticPressure", "TotalPressure"}));
}

QZ_REGISTER_TYPE(airspeed_indicator);

double airspeed_indicator::GetIndicatedAirspeed() const
{
    // A total pressure below the static one (inputs bound the wrong way round, air from behind) shows no speed
    // rather than the NaN of a negative root.
    const double dynamicPressure = m_TotalPressure.Get() - m_StaticPressure.Get();
    return dynamicPressure > 0.0 ? std::sqrt(dynamicPressure * 1.6326530612244896) : 0.0; // 2/1.225 m³/kg
}
