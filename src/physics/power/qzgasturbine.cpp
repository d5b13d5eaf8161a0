/*
 * Holds what the gas-turbine engines have in common: the state vector, the inlet air data, the
 * thrust on the body and the member declarations. SetStates loads the members from the solver's
 * vector and zeroes the rates; a derived engine's cycle step works on those members and leaves its
 * rates in m_Rates, which GetDerivatives hands back. StepAccepted recomputes the assigned states
 * and writes the whole set into the vector. Initialise converts the axes and the point of
 * application to body coordinates, which ReadInlet and ApplyThrust later turn into the world.
 */
#include "physics/power/qzgasturbine.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/power/qzgasturbinecycle.h"

#include <cmath>

namespace
{
constexpr uint32_t kGasInput = qzmemberbase::kFlagInputLink;
constexpr uint32_t kGasOutput = qzmemberbase::kFlagOutput;
constexpr uint32_t kGasBody = 0x810000;

// Where every engine starts: the spools turning, the plenums at 1.4, 5, 5, 2 and 1 atmospheres.
constexpr double kStartLowSpeed = 500.0;      // rad/s
constexpr double kStartPressure23 = 141855.0; // Pa
constexpr double kStartPressure3 = 506625.0;
constexpr double kStartPressure4 = 506625.0;
constexpr double kStartPressure45 = 202650.0;
constexpr double kStartPressure5 = 101325.0;
constexpr double kStartCommand = 500.0; // rad/s
} // namespace

void qzgasturbine::DeclareSpeedOutputs(qztype& type)
{
    using G = qzgasturbine;
    // N1 and N2 go through the virtual getters, so each engine defines its own figure, while the
    // two rotation speeds below read the state members directly.
    type.AddMember(qzmember_DeclareOutput<double>(
        "N1", [](const void* object) { return static_cast<const G*>(object)->GetN1(); }, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>(
        "N2", [](const void* object) { return static_cast<const G*>(object)->GetN2(); }, kGasOutput));
    type.AddMember(
        qzmember_DeclareOutput<double>("HighPressureRotationSpeed", &ReadField<&G::m_HighSpeed>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("LowPressureRotationSpeed", &ReadField<&G::m_LowSpeed>, kGasOutput));
}

void qzgasturbine::DeclareShaftFunctions(qztype& type)
{
    using G = qzgasturbine;
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "AddTorque", [](void* object, double value) { static_cast<G*>(object)->AddTorque(value); }, kGasOutput));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "AddInertia", [](void* object, double value) { static_cast<G*>(object)->AddInertia(value); }, kGasOutput));
}

void qzgasturbine::DeclareBodyAndThrottle(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &qzgasturbine::m_Body, kGasBody));
    type.AddMember(qzmember_Declare("ThrottleControl", &qzgasturbine::m_ThrottleControl, kGasInput));
}

void qzgasturbine::DeclareCommonRun(qztype& type)
{
    using G = qzgasturbine;
    type.AddMember(qzmember_Declare("MaximumThrust", &G::m_MaximumThrust, 0x37));
    type.AddMember(qzmember_Declare("MaximumRotationSpeed", &G::m_MaximumRotationSpeed, 0));
    type.AddMember(qzmember_Declare("IdleRotationSpeed", &G::m_IdleRotationSpeed, 0));
    type.AddMember(qzmember_Declare("X0", &G::m_X0, 0x4));
    type.AddMember(qzmember_Declare("Y0", &G::m_Y0, 0x4));
    type.AddMember(qzmember_Declare("Z0", &G::m_Z0, 0x4));
    type.AddMember(qzmember_Declare("R0", &G::m_R0, 0x14));
    type.AddMember(qzmember_Declare("RotationInertia", &G::m_RotationInertia, 0x7));
    type.AddMember(qzmember_Declare("VectorYControl", &G::m_VectorYControl, kGasInput));
    type.AddMember(qzmember_Declare("VectorZControl", &G::m_VectorZControl, kGasInput));
    type.AddMember(qzmember_Declare("VectorYAmount", &G::m_VectorYAmount, 0x4));
    type.AddMember(qzmember_Declare("VectorZAmount", &G::m_VectorZAmount, 0x4));
    type.AddMember(qzmember_Declare("IdleFraction", &G::m_IdleFraction, 0xf4));
    // Each ReadField instantiation is bound to one member at compile time and reads it live: a
    // pressure that is a state changes with SetStates, while a station value stays as last
    // written.
    type.AddMember(qzmember_DeclareOutput<double>("TotalPressure2", &ReadField<&G::m_Pressure2>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("TotalPressure23", &ReadField<&G::m_Pressure23>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("TotalPressure3", &ReadField<&G::m_Pressure3>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("TotalPressure4", &ReadField<&G::m_Pressure4>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("TotalPressure45", &ReadField<&G::m_Pressure45>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("TotalPressure5", &ReadField<&G::m_Pressure5>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("TotalPressure9", &ReadField<&G::m_Pressure9>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("TotalTemperature2", &ReadField<&G::m_Temperature2>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("TotalTemperature3", &ReadField<&G::m_Temperature3>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("TotalTemperature4", &ReadField<&G::m_Temperature4>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("TotalTemperature45", &ReadField<&G::m_Temperature45>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("TotalTemperature5", &ReadField<&G::m_Temperature5>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("TotalTemperature9", &ReadField<&G::m_Temperature9>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("Temperature2", &ReadField<&G::m_StaticTemperature2>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("Temperature3", &ReadField<&G::m_StaticTemperature3>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("Temperature4", &ReadField<&G::m_StaticTemperature4>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("Temperature5", &ReadField<&G::m_StaticTemperature5>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("Temperature9", &ReadField<&G::m_StaticTemperature9>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("Thrust", &ReadField<&G::m_Thrust>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("ExitVelocity", &ReadField<&G::m_ExitVelocity>, kGasOutput));
    type.AddMember(
        qzmember_DeclareOutput<double>("HighPressureCompressorMassFlow", &ReadField<&G::m_CompressorFlow>, kGasOutput));
    type.AddMember(
        qzmember_DeclareOutput<double>("LowPressureTurbinePower", &ReadField<&G::m_LowTurbinePower>, kGasOutput));
    type.AddMember(qzmember_DeclareOutput<double>("FuelFlow", &ReadField<&G::m_FuelFlow>, kGasOutput));
    type.SetCategory(32);
}

// The count bounds the loops over the states, so it must not exceed kStateLimit, the size of
// m_Rates and of the table in StateField. With 7, the fuel at index 7 stays outside the vector.
qzgasturbine::qzgasturbine(int stateCount)
    : m_StateCount(stateCount)
{
    SetContinuousStateCount(stateCount);
}

void qzgasturbine::AccumulateSummary(qzmodel_summary& summary)
{
    ++summary.engineCount;
}

double* qzgasturbine::StateField(int index)
{
    // The entries must keep the order of the state enum, because the same index selects a member
    // here, its rate in m_Rates and its slot in the solver's vector. The index is not checked and
    // must lie in 0 to 7.
    double* const fields[kStateLimit] = {&m_HighSpeed, &m_LowSpeed,   &m_Pressure23, &m_Pressure3,
                                         &m_Pressure4, &m_Pressure45, &m_Pressure5,  &m_Fuel};
    return fields[index];
}

const double* qzgasturbine::StateField(int index) const
{
    // The other overload only forms an address and changes no member, so casting const away here
    // writes nothing, and the returned pointer is const again.
    return const_cast<qzgasturbine*>(this)->StateField(index);
}

void qzgasturbine::DescribeStates(int32_t* kinds)
{
    for (int i = 0; i < m_StateCount; ++i)
    {
        kinds[i] = 2 << 16;
    }
}

void qzgasturbine::GetStates(double* y)
{
    for (int i = 0; i < m_StateCount; ++i)
    {
        y[i] = *StateField(i);
    }
}

void qzgasturbine::SetStates(double, const double* y)
{
    for (int i = 0; i < m_StateCount; ++i)
    {
        *StateField(i) = y[i];
        // A rate that the following cycle step does not set stays 0, so its state holds still
        // instead of moving at the rate of an earlier evaluation.
        m_Rates[i] = 0.0;
    }
    m_TorqueSum = 0.0;
    m_InertiaSum = 0.0;
}

// Neither the time nor the vector is read: the rates are those stored since the last SetStates, so
// the cycle step has to run between the two calls.
void qzgasturbine::GetDerivatives(double, const double*, double* dy)
{
    for (int i = 0; i < m_StateCount; ++i)
    {
        dy[i] = qzgasturbinecycle::Finite(m_Rates[i]);
    }
}

// The vector is only written here, not read, so the members must already hold the accepted states
// on entry.
void qzgasturbine::StepAccepted(double* y)
{
    // Set before FollowAssignedStates, so that an override sees the new pt4, and before the copy
    // below, so that the new value reaches the vector.
    m_Pressure4 = qzgasturbinecycle::kBurnerLoss * m_Pressure3;
    FollowAssignedStates();
    // The members follow the vector: what SetStates would set from it is what they hold.
    for (int i = 0; i < m_StateCount; ++i)
    {
        y[i] = *StateField(i);
    }
}

// With a length factor of 2 and a mass factor of 1, a thrust of 100 N becomes 100 × 2³ = 800 N.
void qzgasturbine::ApplyScale(double lengthFactor, double massFactor)
{
    // Thrust scales as the model's weight; the cycle's own constants stay, and so does R0, which Initialise
    // measures from the body's R0 that the body has scaled itself.
    m_MaximumThrust *= massFactor * lengthFactor * lengthFactor * lengthFactor;
}

void qzgasturbine::Initialise()
{
    m_Force = {};
    if (m_Body == nullptr)
    {
        // Clearing the vectors keeps an axis or offset from an earlier initialisation with a body
        // from lingering.
        m_Axis = m_AxisY = m_AxisZ = m_BodyOffset = m_WorldAxis = {};
        qzsysdebug::Debug(false, GetObjectType().GetName(), "WARNING: %s '%s' has no Body; it stays inert\n",
                          GetObjectType().GetName(), GetName());
    }
    else
    {
        m_Axis = m_Body->ModelToBodyVector(m_X0);
        m_AxisY = m_Body->ModelToBodyVector(m_Y0);
        m_AxisZ = m_Body->ModelToBodyVector(m_Z0);
        // R0 is a point, so it goes through ModelToBody and becomes an offset from the body's
        // reference point, unlike the three directions above.
        m_BodyOffset = m_Body->ModelToBody(m_R0);
    }
    m_HighSpeed = 1500.0;
    m_LowSpeed = kStartLowSpeed;
    m_Pressure23 = kStartPressure23;
    m_Pressure3 = kStartPressure3;
    m_Pressure4 = kStartPressure4;
    m_Pressure45 = kStartPressure45;
    m_Pressure5 = kStartPressure5;
    // Reset in the seven-state engines too, where the fuel lies outside the vector and SetStates
    // does not reach it.
    m_Fuel = 0.0;
    m_Command = kStartCommand;
    // Covers the whole array, including the entry a seven-state engine leaves unused.
    for (double& rate : m_Rates)
    {
        rate = 0.0;
    }
}

void qzgasturbine::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void qzgasturbine::RegisterMessageNames(qzmessage_names& names)
{
    // The ids are looked up by the engine's name at the time of the call: one named "Left" asks
    // for "Left.RotationAngle".
    m_AngleMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".RotationAngle")));
    m_SpeedMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".RotationSpeed")));
    m_PercentageMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".Percentage")));
}

double qzgasturbine::GetTemperature(int station) const
{
    switch (station)
    {
    case 2:
        return m_Temperature2;
    case 3:
        return m_Temperature3;
    case 4:
        return m_Temperature4;
    case 45:
        return m_Temperature45;
    case 5:
        return m_Temperature5;
    case 9:
        return m_Temperature9;
    // Station 23 also ends here and gives 0; its temperature has a getter of its own.
    default:
        return 0.0;
    }
}

double qzgasturbine::GetThrottle() const
{
    // An input of 1.3 counts as 1 and one of -0.2 as 0.
    return qzbodymath_Clamp(m_ThrottleControl.Get(), 0.0, 1.0);
}

// Has to run before ApplyThrust in an evaluation, since it refreshes the world axis the thrust is
// applied along. Without a body it returns before writing anything, so the ambient and station 2
// values keep their previous contents.
bool qzgasturbine::ReadInlet()
{
    if (m_Body == nullptr)
    {
        return false;
    }
    const qzvector3d& position = m_Body->GetPosition();
    m_AmbientPressure = qzatmosphere_GetPressure(position);
    m_AmbientTemperature = qzatmosphere_GetTemperature(position);
    m_WorldAxis = m_Body->BodyToWorldVector(m_Axis);
    // The axis keeps the length of X0, so this is a true speed only for a unit axis: with an X0 of
    // length 2, a body moving at 100 m/s along it reads 200.
    m_AxialSpeed = qzbodymath_Dot(m_WorldAxis, m_Body->GetVelocity());
    const qzgasturbinecycle::inlet in = qzgasturbinecycle::Inlet(m_AmbientPressure, m_AmbientTemperature, m_AxialSpeed);
    m_Temperature2 = in.totalTemperature;
    m_Pressure2 = in.totalPressure;
    return true;
}

void qzgasturbine::ApplyThrust(double thrust)
{
    // Zeroing m_Force in this branch makes GetForce report that nothing was applied, rather than
    // the force of the previous call.
    if (m_Body == nullptr || !std::isfinite(thrust))
    {
        m_Force = {};
        return;
    }
    // The length of X0 scales the force as well: 1000 N along an axis of length 2 pushes with 2000
    // N, while m_Thrust is left as the cycle set it.
    m_Force = qzbodymath_Scale(m_WorldAxis, thrust);
    // The offset is fixed in the body, so it is rotated into the world on each call to follow the
    // body's present attitude. What is passed is that offset from the reference point, not a world
    // position.
    m_Body->AddForceAtPoint(m_Force, m_Body->BodyToWorldVector(m_BodyOffset));
}
