/*
 * Turns the motion of one body and the air around it into air-data readings. Initialise makes the
 * axes unit and fixes them and the probe point in the body frame, so it has to run before the
 * readings that use them; those getters then rotate them into the world frame at the body's
 * current attitude. Pressures, sideslip, airflow angles and Mach number describe the air at the
 * probe point, while ground speed, true airspeed and the wind readings use the body's own position
 * and velocity. The time kept by SetStates dates the wind queries.
 */
#include "physics/signal/pitot_tube.h"

#include "core/numerics/qzmath.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/qzinstrument.h"

#include <algorithm>
#include <cmath>

namespace
{
// The output descriptors call plain functions of the object's address.
template <double (pitot_tube::*Getter)() const> double PitotReading(const void* object)
{
    // The getter is a template argument, so each instantiation is a plain function with nothing to
    // capture. The cast is unchecked: object must point to a pitot_tube.
    return (static_cast<const pitot_tube*>(object)->*Getter)();
}

double PitotVectorLength(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

// The length of v's part in the model's horizontal plane.
double HorizontalLength(const qzvector3d& v, const qzuniverse& component)
{
    // Holds as a length only while the two model axes are unit and perpendicular. With the default
    // axes (30, 40, 5) gives 50; the vertical 5 drops out.
    const double x = qzbodymath_Dot(v, qzinstrument_GetAxisX(component));
    const double y = qzbodymath_Dot(v, qzinstrument_GetAxisY(component));
    return std::sqrt(x * x + y * y);
}
} // namespace

void pitot_tube::DeclareMembers(qztype& type)
{
    constexpr uint32_t kOutput = qzmemberbase::kFlagOutput;
    type.AddMember(qzmember_DeclareReference("Body", &pitot_tube::m_Body, qzmemberbase::kFlagComponentReference));
    type.AddMember(qzmember_Declare("X0", &pitot_tube::m_X0));
    type.AddMember(qzmember_Declare("Y0", &pitot_tube::m_Y0));
    type.AddMember(
        qzmember_DeclareOutput<double>("StaticPressure", &PitotReading<&pitot_tube::GetStaticPressure>, kOutput));
    type.AddMember(
        qzmember_DeclareOutput<double>("TotalPressure", &PitotReading<&pitot_tube::GetTotalPressure>, kOutput));
    type.AddMember(qzmember_DeclareOutput<double>("TotalEnergyPressure",
                                                  &PitotReading<&pitot_tube::GetTotalEnergyPressure>, kOutput));
    type.AddMember(qzmember_DeclareOutput<double>("SideSlip", &PitotReading<&pitot_tube::GetSideSlip>, kOutput));
    type.AddMember(
        qzmember_DeclareOutput<double>("AngleOfAttack", &PitotReading<&pitot_tube::GetAngleOfAttack>, kOutput));
    type.AddMember(qzmember_DeclareOutput<double>("MachNumber", &PitotReading<&pitot_tube::GetMachNumber>, kOutput));
    type.AddMember(
        qzmember_DeclareOutput<double>("SideslipAngle", &PitotReading<&pitot_tube::GetSideslipAngle>, kOutput));
    type.AddMember(qzmember_DeclareOutput<double>("GroundSpeed", &PitotReading<&pitot_tube::GetGroundSpeed>, kOutput));
    type.AddMember(
        qzmember_DeclareOutput<double>("TrueAirspeed", &PitotReading<&pitot_tube::GetTrueAirspeed>, kOutput));
    type.AddMember(qzmember_DeclareOutput<double>("WindSpeed", &PitotReading<&pitot_tube::GetWindSpeed>, kOutput));
    type.AddMember(
        qzmember_DeclareOutput<double>("WindDirection", &PitotReading<&pitot_tube::GetWindDirection>, kOutput));
}

QZ_REGISTER_TYPE(pitot_tube);

void pitot_tube::SetStates(double t, const double*)
{
    // The getters take no time argument, so the wind queries depend on this copy.
    m_Time = t;
}

void pitot_tube::Initialise()
{
    bool usable = qzinstrument_NormaliseAxis(m_X0, {1.0, 0.0, 0.0});
    // The call stands left of && so that Y0 is normalised even when X0 has already failed.
    usable = qzinstrument_NormaliseAxis(m_Y0, {0.0, 1.0, 0.0}) && usable;
    if (!usable)
    {
        qzsysdebug::Debug(false, GetObjectType().GetName(),
                          "WARNING: pitot_tube '%s' has an axis X0 or Y0 of no length; the default axis is used\n",
                          GetName());
    }
    if (m_Body == nullptr)
    {
        qzinstrument_WarnNoBody(*this, "every reading is 0");
        return;
    }
    // Stored in the body frame, the axes and the probe point stay constant while the body moves,
    // so a reading needs only a rotation to the world frame. The axes must be unit by now, because
    // the readings project onto them without dividing by their length.
    m_AxisX = m_Body->ModelToBodyVector(m_X0);
    m_AxisY = m_Body->ModelToBodyVector(m_Y0);
    m_ProbePoint = m_Body->ModelToBody({});
}

qzvector3d pitot_tube::GetProbeOffset() const
{
    // Uses m_Body unchecked, as do the other private helpers; the public getters test it for null
    // first.
    return m_Body->BodyToWorldVector(m_ProbePoint);
}

pitot_tube::Sample pitot_tube::GetSample() const
{
    const qzvector3d r = GetProbeOffset();
    // The air is sampled at the world point q, whereas GetPointVelocity takes the offset r from
    // the body's position.
    const qzvector3d q = qzbodymath_Add(m_Body->GetPosition(), r);
    const qzvector3d wind = qzinstrument_GetWind(*this, m_Time, q);
    Sample sample;
    sample.airflow = qzbodymath_Subtract(m_Body->GetPointVelocity(r), wind);
    sample.density = qzatmosphere_GetDensity(q);
    sample.pressure = qzatmosphere_GetPressure(q);
    return sample;
}

double pitot_tube::GetDynamicPressure(const Sample& sample) const
{
    // Only the component along the probe axis rams into the tube; air from behind gives nothing.
    const qzvector3d axis = m_Body->BodyToWorldVector(m_AxisX);
    const double speed = PitotVectorLength(sample.airflow);
    // Works out as ½·ρ·|u|·(u·axis), so the reading falls with the cosine of the angle between
    // airflow and probe. With a density of 1.2, 50 m/s of airflow and 30 m/s of it along the axis,
    // d is about 900 Pa. The small term in the divisor keeps still air at 0 instead of 0/0.
    const double d = 0.5 * sample.density * speed * speed * qzbodymath_Dot(axis, sample.airflow) / (speed + 0.000001);
    return std::max(d, 0.0);
}

qzvector3d pitot_tube::GetBodyAirflow() const
{
    const qzvector3d& p = m_Body->GetPosition();
    return qzbodymath_Subtract(m_Body->GetVelocity(), qzinstrument_GetWind(*this, m_Time, p));
}

double pitot_tube::GetStaticPressure() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    // The same point as in GetSample, without the wind query and density that this reading has no
    // use for.
    return qzatmosphere_GetPressure(qzbodymath_Add(m_Body->GetPosition(), GetProbeOffset()));
}

double pitot_tube::GetTotalPressure() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    const Sample sample = GetSample();
    return sample.pressure + GetDynamicPressure(sample);
}

double pitot_tube::GetTotalEnergyPressure() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    const Sample sample = GetSample();
    return sample.pressure - GetDynamicPressure(sample);
}

double pitot_tube::GetSideSlip() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    const qzvector3d u = GetSample().airflow;
    const qzvector3d axis = m_Body->BodyToWorldVector(m_AxisX);
    // Removing the projection on the unit axis leaves the crosswise part, and its length carries
    // no sign: u = (30, 4, 3) with the axis along x gives 5.
    return PitotVectorLength(qzbodymath_Subtract(u, qzbodymath_Scale(axis, qzbodymath_Dot(u, axis))));
}

double pitot_tube::GetAngleOfAttack() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    // Below walking pace the direction of the airflow is noise.
    const qzvector3d u = GetSample().airflow;
    const double speed = PitotVectorLength(u);
    // The minus sign makes motion against the body's z axis positive: 50 m/s of airflow with 5 m/s
    // of it along −z reads 0.1. The speed test also keeps the divisor away from 0.
    return speed < 1.0 ? 0.0 : -qzbodymath_Dot(u, m_Body->GetAxisZ()) / speed;
}

double pitot_tube::GetMachNumber() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    // M² = 2·q/(γ·P) with γ = 1.4.
    const Sample sample = GetSample();
    // The factor is 2/1.4, so a ram pressure of 0.7 times the static pressure reads Mach 1. Air
    // from behind reads 0, as GetDynamicPressure clamps it.
    return std::sqrt(GetDynamicPressure(sample) * 1.4285714285714286 / sample.pressure);
}

double pitot_tube::GetSideslipAngle() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    const qzvector3d u = GetSample().airflow;
    // The added 0.01 m/s avoids a division by 0 and lets the reading fade at low speed without a
    // cut-off: 1 m/s wholly along the Y axis reads about 0.99.
    return qzbodymath_Dot(m_Body->BodyToWorldVector(m_AxisY), u) / (PitotVectorLength(u) + 0.01);
}

double pitot_tube::GetGroundSpeed() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    return HorizontalLength(m_Body->GetVelocity(), *this);
}

double pitot_tube::GetTrueAirspeed() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    // Based on the velocity at the body's centre, not at the probe, and a pure climb adds nothing.
    return HorizontalLength(GetBodyAirflow(), *this);
}

double pitot_tube::GetWindSpeed() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    // The full length of the wind vector, so an updraught counts here although the direction
    // reading ignores it.
    return PitotVectorLength(qzinstrument_GetWind(*this, m_Time, m_Body->GetPosition()));
}

double pitot_tube::GetWindDirection() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    // Below 0.1 m/s the direction of a horizontal wind means nothing.
    const qzvector3d w = qzinstrument_GetWind(*this, m_Time, m_Body->GetPosition());
    const double x = qzbodymath_Dot(w, qzinstrument_GetAxisX(*this));
    const double y = qzbodymath_Dot(w, qzinstrument_GetAxisY(*this));
    // The limit is compared squared, 0.1² = 0.01. A wind of (0.05, 0.05, 8) with the default axes
    // gives 0.005 and reads 0 despite its strong vertical part.
    return x * x + y * y > 0.01 ? qzmath_Atan2Positive(x, y) : 0.0;
}
