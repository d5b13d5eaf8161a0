/*
 * Measures acceleration by tying a small pointmass to Body with a damped spring and reading the
 * spring's stretch. CreateDependent makes the mass once Body is set, Initialise fixes the mount on
 * Body, and Compute then pulls the mass towards the mount and widens the two extremes.
 * GetAcceleration works from the present positions, so it can differ from the reading Compute last
 * used.
 */
#include "physics/signal/accelerometer.h"

#include "core/memory/qzmemory.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/pointmass.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

namespace
{
constexpr double kStiffness = 100.0;          // N/m: on 10 g, 100 rad/s
constexpr double kDamping = 2.0;              // N·s/m: critical
// Tied to the 0.01 kg set in CreateDependent: −100 / 0.01 = −10000. At rest with Z up the mass
// sags 0.000981 m, which reads 9.81. A change of mass or stiffness must carry through to this
// factor and to the damping.
constexpr double kReadingPerMetre = -10000.0; // m/s² of reading per m of stretch: stiffness over mass, negated
constexpr double kResetReading = 9.81;        // m/s², what the instrument reads at rest
} // namespace

void accelerometer::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &accelerometer::m_Body, qzmemberbase::kFlagComponentReference));
    type.AddMember(qzmember_Declare("R0", &accelerometer::m_R0, 0x10));
    type.AddMember(qzmember_Declare("X0", &accelerometer::m_X0, 0x10));
    type.AddMember(qzmember_Declare("Y0", &accelerometer::m_Y0, 0x10));
    type.AddMember(qzmember_Declare("Z0", &accelerometer::m_Z0, 0x10));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Acceleration", [](const void* object) { return static_cast<const accelerometer*>(object)->GetAcceleration(); },
        qzmemberbase::kFlagOutput));
    type.AddMember(qzmember_DeclareOutput<double>(
        "MaximumPositiveAcceleration",
        [](const void* object) { return static_cast<const accelerometer*>(object)->GetMaximumPositiveAcceleration(); },
        qzmemberbase::kFlagOutput));
    type.AddMember(qzmember_DeclareOutput<double>(
        "MaximumNegativeAcceleration",
        [](const void* object) { return static_cast<const accelerometer*>(object)->GetMaximumNegativeAcceleration(); },
        qzmemberbase::kFlagOutput));
}

QZ_REGISTER_TYPE(accelerometer);

qzuniverse* accelerometer::CreateDependent()
{
    // A test mass without a Body would fall through the world forever: none is made.
    if (m_TestBody != nullptr || m_Body == nullptr)
    {
        return nullptr;
    }
    pointmass* mass = qzmemory_Create<pointmass>();
    if (mass == nullptr)
    {
        qzinstrument_WarnNoDependent(*this, "TestBody");
        return nullptr;
    }
    mass->SetName(GetName().Concat("TestBody"));
    // The same R0 goes into the mount, so the spring's rest point and the mass's starting point
    // agree.
    mass->SetR0(m_R0);
    mass->SetMass(0.01);
    m_TestBody = mass;
    return mass;
}

void accelerometer::Initialise()
{
    // Must come before the mount is built, which takes the axes as they stand here.
    if (!qzinstrument_NormaliseAxes(m_X0, m_Y0, m_Z0))
    {
        qzinstrument_WarnAxes(*this);
    }
    if (m_Body == nullptr)
    {
        qzinstrument_WarnNoBody(*this, "it reads 0");
        return;
    }
    m_Mount = qzinstrument_Mount(*m_Body, m_X0, m_Y0, m_Z0, m_R0);
}

void accelerometer::Compute(double)
{
    if (IsInert())
    {
        return;
    }
    const qzinstrument_pose pose = qzinstrument_GetPose(*m_Body, m_Mount);
    const qzvector3d e = qzbodymath_Subtract(m_TestBody->GetPosition(), pose.anchor);
    const qzvector3d rate = qzbodymath_Subtract(m_TestBody->GetVelocity(), pose.anchorVelocity);
    // All three directions are held although only Z is read. The force goes to the mass alone;
    // Body gets no reaction from it here.
    m_TestBody->AddForce(qzbodymath_Add(qzbodymath_Scale(e, -kStiffness), qzbodymath_Scale(rate, -kDamping)));
    const double reading = kReadingPerMetre * qzbodymath_Dot(e, pose.axisZ);
    // The maximum is never below the minimum, so one reading cannot pass both and the else is
    // enough.
    if (reading > m_Maximum)
    {
        m_Maximum = reading;
    }
    else if (reading < m_Minimum)
    {
        m_Minimum = reading;
    }
}

void accelerometer::AfterReset()
{
    // Since both start at the rest value, a run that stays between 9.0 and 9.5 still shows a
    // maximum of 9.81.
    m_Maximum = kResetReading;
    m_Minimum = kResetReading;
}

double accelerometer::GetAcceleration() const
{
    if (IsInert())
    {
        return 0.0;
    }
    const qzinstrument_pose pose = qzinstrument_GetPose(*m_Body, m_Mount);
    return kReadingPerMetre * qzbodymath_Dot(qzbodymath_Subtract(m_TestBody->GetPosition(), pose.anchor), pose.axisZ);
}
