/*
 * Integrates a body that has position and velocity but no attitude. Each evaluation runs through
 * one shared force sum: SetStates takes the states and restarts the sum with the weight, force
 * producers add to it through AddForce, and GetDerivatives divides it by the mass. Forces added
 * before SetStates are therefore lost. Initialise has to follow any change of mass, because it
 * forms the inverse mass the derivatives use, and precede Place, because it puts the body back at
 * its load position.
 */
#include "physics/bodies/pointmass.h"

#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_summary.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kPointMassKindPosition = 3;
constexpr int32_t kPointMassKindVelocity = 4;

bool PointMassIsFinite(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

void pointmass::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Mass", &pointmass::m_Mass));
    type.AddMember(qzmember_Declare("R0", &pointmass::m_R0));
    type.AddMember(qzmember_Declare("C0", &pointmass::m_C0));
}

QZ_REGISTER_TYPE(pointmass);

pointmass::pointmass()
{
    SetContinuousStateCount(kStateCount);
}

void pointmass::DescribeStates(int32_t* kinds)
{
    for (int i = 0; i < 3; ++i)
    {
        // Position word i names the state three places on as its driver: x (state 0) follows vx
        // (state 3), and its word is 3 × 65536 + 3 = 196611. A velocity has link 0 and follows its
        // own derivative.
        kinds[i] = kPointMassKindPosition << 16 | 3;
        kinds[3 + i] = kPointMassKindVelocity << 16;
    }
}

void pointmass::GetStates(double* y)
{
    y[0] = m_Position.x;
    y[1] = m_Position.y;
    y[2] = m_Position.z;
    y[3] = m_Velocity.x;
    y[4] = m_Velocity.y;
    y[5] = m_Velocity.z;
}

void pointmass::SetStates(double, const double* y)
{
    m_Position = {y[0], y[1], y[2]};
    m_Velocity = {y[3], y[4], y[5]};
    const qzvector3d up = GetAirData() != nullptr ? GetAirData()->GetAxisZ() : qzvector3d{0.0, 0.0, 1.0};
    m_Force = qzbodymath_Scale(up, -rigidbody::kGravity * m_Mass);
}

void pointmass::GetDerivatives(double, const double*, double* dy)
{
    m_Acceleration = qzbodymath_Scale(m_Force, m_InverseMass);
    dy[0] = m_Velocity.x;
    dy[1] = m_Velocity.y;
    dy[2] = m_Velocity.z;
    dy[3] = m_Acceleration.x;
    dy[4] = m_Acceleration.y;
    dy[5] = m_Acceleration.z;
    m_PeakAccelerationSquared = std::max(m_PeakAccelerationSquared, qzbodymath_Dot(m_Acceleration, m_Acceleration));
}

void pointmass::ApplyScale(double lengthFactor, double massFactor)
{
    const double s = lengthFactor;
    m_Position = qzbodymath_Scale(m_Position, s);
    m_R0 = qzbodymath_Scale(m_R0, s);
    m_C0 = qzbodymath_Scale(m_C0, s);
    // Mass goes with volume: length factor 2 and mass factor 1 turn 1 kg into 8 kg.
    m_Mass *= massFactor * s * s * s;
}

void pointmass::Initialise()
{
    // The negated comparison also catches a NaN mass, which a test for mass <= 0 would let
    // through. Loading goes on after the warning.
    if (!(m_Mass > 0.0) || !std::isfinite(m_Mass) || !PointMassIsFinite(m_R0) || !PointMassIsFinite(m_C0))
    {
        qzsysdebug::Debug(false, "pointmass",
                          "WARNING: body '%s' has a mass that is not positive or a property that is not a finite "
                          "number (Mass %f)\n",
                          GetName(), m_Mass);
    }
    m_Position = m_R0;
    m_PeakAccelerationSquared = 0.0;
    m_InverseMass = 1.0 / m_Mass;
}

void pointmass::Place(const qzvector3d& translation, const qzmatrix3d& rotation)
{
    // Rotates about the origin first, then shifts. It starts from the present position, so a
    // second call adds to the first.
    m_Position = qzbodymath_Add(qzbodymath_Multiply(rotation, m_Position), translation);
    m_Velocity = qzbodymath_Multiply(rotation, m_Velocity);
    m_PeakAccelerationSquared = 0.0;
}

void pointmass::SetVelocity(const qzvector3d& linear, const qzvector3d&)
{
    m_Velocity = linear;
}

void pointmass::WriteMessages(qzmessagepump& pump)
{
    // Without an attitude the load offset R0 − C0 needs no rotation: with R0 = (1, 0, 0), C0 = 0
    // and the body at (5, 0, 0), the message carries (4, 0, 0).
    pump.SendPositionVelocity(static_cast<uint32_t>(m_PositionMessageID),
                              qzbodymath_Subtract(m_Position, qzbodymath_Subtract(m_R0, m_C0)),
                              static_cast<uint32_t>(m_VelocityMessageID), m_Velocity);
}

void pointmass::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void pointmass::AccumulateSummary(qzmodel_summary& summary)
{
    AddToMassTotals(summary.totalMass, summary.moment);
}

void pointmass::RegisterMessageNames(qzmessage_names& names)
{
    m_PositionMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".R"));
    m_VelocityMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".V"));
}

void pointmass::AddToMassTotals(double& mass, qzvector3d& moment) const
{
    mass += m_Mass;
    // The moment uses the load position, not the moving one, so moment over mass gives the centre
    // of mass as loaded.
    moment = qzbodymath_Add(moment, qzbodymath_Scale(m_R0, m_Mass));
}
