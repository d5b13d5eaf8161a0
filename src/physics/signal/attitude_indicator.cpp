/*
 * Derives bank and pitch from the directions of Body's axes against an up axis, with no stored
 * angles: each getter computes its value when read. Both take up from WorldUp, so they share one
 * reference. Initialise only warns about a missing Body; the getters test for it themselves.
 */
#include "physics/signal/attitude_indicator.h"

#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/qzinstrument.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
qzvector3d WorldUp(const qzuniverse& component)
{
    // The up axis comes from the aircraft when the component has one, otherwise from the world's
    // z.
    const aircraft* airData = component.GetAirData();
    return airData != nullptr ? airData->GetAxisZ() : qzvector3d{0.0, 0.0, 1.0};
}

// asin of a unit-vector product, which rounding can push just past ±1.
double SafeAsin(double x)
{
    return std::asin(std::clamp(x, -1.0, 1.0));
}
} // namespace

void attitude_indicator::DeclareMembers(qztype& type)
{
    type.AddMember(
        qzmember_DeclareReference("Body", &attitude_indicator::m_Body, qzmemberbase::kFlagComponentReference));
    type.AddMember(qzmember_DeclareOutput<double>(
        "BankAngle", [](const void* object) { return static_cast<const attitude_indicator*>(object)->GetBankAngle(); },
        qzmemberbase::kFlagOutput));
    type.AddMember(qzmember_DeclareOutput<double>(
        "PitchAngle",
        [](const void* object) { return static_cast<const attitude_indicator*>(object)->GetPitchAngle(); },
        qzmemberbase::kFlagOutput));
}

QZ_REGISTER_TYPE(attitude_indicator);

void attitude_indicator::Initialise()
{
    if (m_Body == nullptr)
    {
        qzinstrument_WarnNoBody(*this, "it reads 0");
    }
}

double attitude_indicator::GetBankAngle() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    // The up axis projected across the nose; it vanishes when the nose points straight up or down.
    const qzvector3d up = WorldUp(*this);
    const qzvector3d nose = m_Body->GetAxisX();
    const qzvector3d across = qzbodymath_Subtract(up, qzbodymath_Scale(nose, qzbodymath_Dot(nose, up)));
    const double length = std::sqrt(qzbodymath_Dot(across, across));
    if (length < 1e-9)
    {
        return 0.0;
    }
    // With the nose part removed, u lies in the plane of Body's Y and Z, so its products with them
    // are the sine and cosine of the bank.
    const qzvector3d u = qzbodymath_Scale(across, 1.0 / length);
    const double b = SafeAsin(qzbodymath_Dot(u, m_Body->GetAxisY()));
    // asin alone cannot tell upright from inverted; the sign of the cosine decides. A sine of 0.5
    // gives 30° when Z points upwards and 180° − 30° = 150° when it points downwards.
    return qzbodymath_Dot(u, m_Body->GetAxisZ()) >= 0.0 ? b : std::numbers::pi - b;
}

double attitude_indicator::GetPitchAngle() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    // The nose's share along up is the sine of the pitch: 0.5 gives 30°.
    return SafeAsin(qzbodymath_Dot(m_Body->GetAxisX(), WorldUp(*this)));
}
