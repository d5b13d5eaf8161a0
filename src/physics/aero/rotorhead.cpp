#include "physics/aero/rotorhead.h"

#include "core/numerics/qzmath.h"
#include "core/numerics/qzrandom.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/qzcontactsolver_capsule.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/signal/telemetry.h"

#include <cmath>
#include <new>

namespace
{
constexpr double kRotorPi = 3.14159265358979323846;
constexpr double kSmallestThrust = 0.001;      // N; a smaller thrust either way drives no inflow
constexpr double kSmallestPlaneSum = 1e-12;    // a plane sum this short has no direction: the plane stays
constexpr double kPlaneRate = 100.0;           // 1/s, the tip-path planes follow their bodies with 10 ms
constexpr double kInflowRate = 10.0;           // 1/s, v_i follows its target with 0.1 s
constexpr double kLoadRate = 50.0;             // 1/s, the blade load with 20 ms
constexpr double kLaggedFlappingRate = 2.0;    // 1/s, the lagged flapping with 0.5 s
constexpr double kPositiveFitQuadratic = 1.4f; // the fit's factor kept as its single-precision value for thrust
constexpr double kDamagedCyclic = 2.0;         // a broken head throws the blades to full cyclic

struct body_axes
{
    qzvector3d x = {1.0, 0.0, 0.0};
    qzvector3d y = {0.0, 1.0, 0.0};
    qzvector3d z = {0.0, 0.0, 1.0};
};

// A missing body reads as the world's own axes, so an inert head still answers with the inputs alone.
body_axes AxesOf(const rigidbody* body)
{
    if (body == nullptr)
    {
        return {};
    }
    return {body->GetAxisX(), body->GetAxisY(), body->GetAxisZ()};
}

double VectorLength(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

// A control signal that is no finite number reads 0: it would otherwise throw every blade to a NaN pitch.
double ReadControl(const qzgetinput<double>& input)
{
    const double value = input.Get();
    return std::isfinite(value) ? value : 0.0;
}

// The induced velocity over its hover value v_h at axial speed x·v_h. Momentum theory gives the normal working
// state above x = −1 (v·(v + x) = 1) and the windmill-brake state below x = −2 (v·(v + x) = −1); between them,
// where the theory fails in the vortex-ring state, an empirical fit takes over.
double InflowRatio(double x, double quadratic)
{
    if (x > -1.0)
    {
        return (std::sqrt(x * x + 4.0) - x) / 2.0;
    }
    if (x >= -2.0)
    {
        return -0.505576 - 3.52361 * x - quadratic * x * x;
    }
    return (-x - std::sqrt(x * x - 4.0)) / 2.0;
}

// The derivative of a tracked plane normal towards the direction of its sum; a sum of no length (no blade or no
// paddle reported) leaves the plane where it is.
void TrackPlane(const qzvector3d& sum, const qzvector3d& normal, double* dy)
{
    const double length = VectorLength(sum);
    if (!(length >= kSmallestPlaneSum) || !std::isfinite(length))
    {
        dy[0] = 0.0;
        dy[1] = 0.0;
        dy[2] = 0.0;
        return;
    }
    dy[0] = kPlaneRate * (sum.x / length - normal.x);
    dy[1] = kPlaneRate * (sum.y / length - normal.y);
    dy[2] = kPlaneRate * (sum.z / length - normal.z);
}
} // namespace

void rotorhead::DeclareMembers(qztype& type)
{
    constexpr uint32_t kInput = qzmemberbase::kFlagInputLink;
    constexpr uint32_t kOutput = qzmemberbase::kFlagOutput;
    type.AddMember(qzmember_DeclareReference("Rotor", &rotorhead::m_Rotor));
    type.AddMember(qzmember_DeclareReference("Frame", &rotorhead::m_Frame));
    type.AddMember(qzmember_DeclareReference("Paddle", &rotorhead::m_Paddle));
    type.AddMember(qzmember_Declare("Radius", &rotorhead::m_Radius));
    type.AddMember(qzmember_Declare("CollectiveControl", &rotorhead::m_CollectiveControl, kInput));
    type.AddMember(qzmember_Declare("CyclicPitchControl", &rotorhead::m_CyclicPitchControl, kInput));
    type.AddMember(qzmember_Declare("CyclicRollControl", &rotorhead::m_CyclicRollControl, kInput));
    type.AddMember(qzmember_Declare("TailControl", &rotorhead::m_TailControl, kInput));
    type.AddMember(qzmember_Declare("CyclicPitchInput", &rotorhead::m_CyclicPitchInput, kInput));
    type.AddMember(qzmember_Declare("CyclicRollInput", &rotorhead::m_CyclicRollInput, kInput));
    type.AddMember(qzmember_Declare("SwashplateRotation", &rotorhead::m_SwashplateRotation, 0x94));
    type.AddMember(qzmember_Declare("CollectiveTravel", &rotorhead::m_CollectiveTravel, 0x97));
    type.AddMember(qzmember_Declare("CyclicTravel", &rotorhead::m_CyclicTravel, 0x97));
    type.AddMember(qzmember_Declare("CyclicFriction", &rotorhead::m_CyclicFriction));
    type.AddMember(qzmember_Declare("CyclicPaddle", &rotorhead::m_CyclicPaddle, 0xF4));
    type.AddMember(qzmember_Declare("CyclicDirect", &rotorhead::m_CyclicDirect, 0xF4));
    type.AddMember(qzmember_DeclareOutput<qzvector3d>(
        "GetWash", [](const void* object) { return static_cast<const rotorhead*>(object)->GetWash(); }, kOutput));
    type.AddMember(qzmember_DeclareOutput<qzvector3d>(
        "GetPosition", [](const void* object) { return static_cast<const rotorhead*>(object)->GetPosition(); },
        kOutput));
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetRadius", [](const void* object) { return static_cast<const rotorhead*>(object)->GetRadius(); }, kOutput));
    type.AddMember(qzmember_Declare("RotationDirection", &rotorhead::m_RotationDirection));
    type.AddMember(qzmember_Declare("Kx", &rotorhead::m_Kx));
    type.AddMember(qzmember_Declare("RotorOffset", &rotorhead::m_RotorOffset));
    type.SetCategory(32);
}

QZ_REGISTER_TYPE(rotorhead);

rotorhead::rotorhead()
{
    SetContinuousStateCount(kStateCount);
    SetDiscreteStateSize(1);
    m_ContactRecord = new (std::nothrow) qzcontactsolver_capsule();
}

rotorhead::~rotorhead()
{
    delete m_ContactRecord;
}

void rotorhead::SetBodies(rigidbody* rotor, rigidbody* frame, rigidbody* paddle)
{
    m_Rotor = rotor;
    m_Frame = frame;
    m_Paddle = paddle;
}

void rotorhead::GetStates(double* y)
{
    qzbodymath_Store(m_DiscNormal, y);
    y[3] = m_InducedVelocity;
    for (int i = 0; i < 4; ++i)
    {
        y[4 + i] = m_Reserved[i];
    }
    y[8] = m_BladeLoad;
    qzbodymath_Store(m_LaggedFlapping, y + 9);
    qzbodymath_Store(m_FlybarNormal, y + 12);
}

void rotorhead::SetStates(double, const double* y)
{
    m_DiscNormal = qzbodymath_Load(y);
    m_InducedVelocity = y[3];
    for (int i = 0; i < 4; ++i)
    {
        m_Reserved[i] = y[4 + i];
    }
    m_BladeLoad = y[8];
    m_LaggedFlapping = qzbodymath_Load(y + 9);
    m_FlybarNormal = qzbodymath_Load(y + 12);
    // The blades and paddles refill the sums in the Compute pass of this evaluation.
    m_Sums = rotorhead_sums{};
}

void rotorhead::Initialise()
{
    m_BladeLoad = 0.0;
    m_LaggedFlapping = {0.0, 0.0, 0.0};
    // Every step reads both bodies and divides by the radius: a head short of either is left out rather than guessed.
    const bool usableRadius = m_Radius > 0.0 && std::isfinite(m_Radius);
    m_Inert = m_Rotor == nullptr || m_Frame == nullptr || !usableRadius;
    if (m_Rotor == nullptr || m_Frame == nullptr)
    {
        const char* missing = m_Rotor == nullptr ? (m_Frame == nullptr ? "Rotor and no Frame" : "Rotor") : "Frame";
        qzsysdebug::Debug(false, "rotorhead",
                          "WARNING: rotorhead '%s' has no %s; it is inert and its blades take the collective "
                          "and cyclic alone\n",
                          GetName(), missing);
    }
    else if (!usableRadius)
    {
        qzsysdebug::Debug(false, "rotorhead", "WARNING: rotorhead '%s' has Radius %g; it is inert\n", GetName(),
                          m_Radius);
    }
    if (!m_Inert && m_ContactRecord != nullptr)
    {
        const double reach = 2.0 * m_Radius;
        m_ContactRecord->SetShape({0.0, 0.0, -reach}, {0.0, 0.0, reach}, 0.1 * m_Radius);
    }
}

void rotorhead::CollideStatic(double timeSpan)
{
    if (m_Inert || m_ContactRecord == nullptr)
    {
        return;
    }
    const double reach = 2.0 * m_Radius;
    m_ContactRecord->GatherStatic(m_Frame->GetPosition(), m_Frame->GetAxes(), m_Frame->GetVelocity(),
                                  {0.0, 0.0, -reach}, {0.0, 0.0, reach}, 0.1 * m_Radius, timeSpan);
}

void rotorhead::AddBladeForce(const qzvector3d& force)
{
    m_Sums.bladeForce = qzbodymath_Add(m_Sums.bladeForce, force);
}

double rotorhead::GetCyclicPitch() const
{
    return ReadControl(m_CyclicPitchControl);
}

double rotorhead::GetCyclicRoll() const
{
    return ReadControl(m_CyclicRollControl);
}

double rotorhead::GetCyclic(double a1, double a2, double pitch, double roll) const
{
    const body_axes rotor = AxesOf(m_Inert ? nullptr : m_Rotor);
    const body_axes frame = AxesOf(m_Inert ? nullptr : m_Frame);
    const qzvector3d d = qzbodymath_Add(qzbodymath_Scale(rotor.x, a1), qzbodymath_Scale(rotor.y, a2));
    const double dx = qzbodymath_Dot(d, frame.x);
    const double dy = qzbodymath_Dot(d, frame.y);
    // The phase changes only with an edit; its cosine and sine are kept for the blades' many calls.
    if (m_SwashplateRotation != m_CyclicAngle)
    {
        m_CyclicAngle = m_SwashplateRotation;
        m_CyclicCos = std::cos(m_CyclicAngle);
        m_CyclicSin = std::sin(m_CyclicAngle);
    }
    const double c = m_CyclicCos;
    const double s = m_CyclicSin;
    return pitch * (c * dy + s * dx) + roll * (c * dx - s * dy);
}

double rotorhead::GetBladePitch(double a1, double a2) const
{
    const double flybarTilt =
        !m_Inert && m_Paddle != nullptr ? qzbodymath_Dot(m_Rotor->GetAxisZ(), m_Paddle->GetAxisY()) : 0.0;
    double collective = ReadControl(m_CollectiveControl);
    double pitch = ReadControl(m_CyclicPitchControl);
    double roll = ReadControl(m_CyclicRollControl);
    if (m_Damaged)
    {
        collective = 0.0;
        pitch = kDamagedCyclic;
        roll = kDamagedCyclic;
    }
    return collective * m_CollectiveTravel - flybarTilt * m_CyclicPaddle * a2 -
           m_CyclicDirect * m_CyclicTravel * GetCyclic(a1, a2, pitch, roll);
}

double rotorhead::GetPaddlePitch(double a1, double a2) const
{
    return m_CyclicTravel * GetCyclic(a1, a2, ReadControl(m_CyclicPitchControl), ReadControl(m_CyclicRollControl));
}

qzvector3d rotorhead::GetInflow(const qzvector3d& point) const
{
    if (m_Inert)
    {
        return {0.0, 0.0, 0.0};
    }
    const rigidbody& hub = m_RotorOffset ? *m_Rotor : *m_Frame;
    const qzvector3d zH = hub.GetAxisZ();
    const qzvector3d& vH = hub.GetVelocity();
    const qzvector3d w = qzbodymath_Subtract(vH, qzbodymath_Scale(zH, qzbodymath_Dot(vH, zH)));
    const double inPlaneSpeed = VectorLength(w);
    double advance = 0.0;
    if (m_RelativeSpeed > 0.1)
    {
        const double mu = inPlaneSpeed / (m_RelativeSpeed * m_Radius);
        advance = mu <= 0.12 ? 10.0 * mu : 0.144 / mu;
    }
    const qzvector3d r = qzbodymath_Subtract(point, hub.GetPosition());
    const double foreAft = inPlaneSpeed > 0.001 ? qzbodymath_Dot(w, r) / inPlaneSpeed / m_Radius : 0.0;
    const double q = (1.0 + advance * m_Kx * foreAft) * (VectorLength(r) / m_Radius) * (m_GroundDistance / m_Radius) *
                     m_InducedVelocity * 0.55;
    return qzbodymath_Subtract(qzbodymath_Scale(zH, q), qzbodymath_Scale(w, 0.7272));
}

void rotorhead::Compute(double)
{
    if (m_Inert)
    {
        return;
    }
    rigidbody& frame = *m_Frame;
    rigidbody& rotor = *m_Rotor;
    const qzvector3d& pF = frame.GetPosition();
    const qzvector3d zF = frame.GetAxisZ();

    // Ground probe along the shaft, among the objects CollideStatic gathered; nothing near means free air.
    const double reach = 2.0 * m_Radius;
    m_GroundDistance = reach;
    if (m_ContactRecord != nullptr && m_ContactRecord->GetNearStatic().count != 0)
    {
        const qzcontactsolver_hit hit =
            m_ContactRecord->FindNearestHit(qzbodymath_Add(pF, qzbodymath_Scale(zF, reach)),
                                            qzbodymath_Subtract(pF, qzbodymath_Scale(zF, reach)), true);
        if (hit.found)
        {
            const double g = std::fabs(qzbodymath_Dot(qzbodymath_Subtract(hit.contact.point, pF), zF));
            m_GroundDistance = g < reach ? g : reach;
        }
    }

    // Cyclic loads the swashplate bearings: friction couples the rotor to the frame.
    const double cyclic = std::fabs(ReadControl(m_CyclicRollInput)) + std::fabs(ReadControl(m_CyclicPitchInput));
    const double slip = qzbodymath_Dot(qzbodymath_Subtract(frame.GetAngularVelocity(), rotor.GetAngularVelocity()), zF);
    const qzvector3d coupling = qzbodymath_Scale(zF, cyclic * slip * m_CyclicFriction);
    frame.AddTorque(qzbodymath_Scale(coupling, -1.0));
    rotor.AddTorque(coupling);

    AddParticlePoint();

    if (frame.GetPeakAccelerationSquared() > rigidbody::kCrashAccelerationSquared)
    {
        m_Damaged = true;
        if (telemetry* hub = GetTelemetry())
        {
            hub->SetCrash();
        }
    }
}

void rotorhead::AddParticlePoint()
{
    // A point drawn uniformly on the disc (rejection from the square), weighted towards the centre.
    const double q1 = 2.0 * qzrandomgenerator::ToUniform(qzrandom_generator.Next()) - 1.0;
    const double q2 = 2.0 * qzrandomgenerator::ToUniform(qzrandom_generator.Next()) - 1.0;
    const double s = q1 * q1 + q2 * q2;
    const double q = std::sqrt(s);
    const qzvector3d zF = m_Frame->GetAxisZ();
    const double sink = m_InducedVelocity * zF.z;
    telemetry* hub = GetTelemetry();
    if (!(q < 1.0) || !(sink > 0.0) || hub == nullptr)
    {
        return;
    }
    const rigidbody& centre = m_RotorOffset ? *m_Rotor : *m_Frame;
    const qzvector3d& pH = centre.GetPosition();
    const qzvector3d& vH = centre.GetVelocity();
    // The wash falls to the plane z = 0 at v_i and drifts with the shaft's tilt and a quarter of the flight speed.
    const double fall = pH.z / sink;
    const double driftX = fall * (-m_InducedVelocity * zF.x - 0.25 * vH.x);
    const double driftY = fall * (-m_InducedVelocity * zF.y - 0.25 * vH.y);
    const double distance = std::sqrt(driftX * driftX + driftY * driftY + pH.z * pH.z);
    hub->AddParticle(pH.x + driftX + q2 * m_Radius, pH.y + driftY + q1 * m_Radius,
                     (q - s) / (distance / m_Radius + 1.0));
}

double rotorhead::GetMomentumInflow(double thrust, double density, double radius, double axialSpeed, double& hover)
{
    const double disc = 2.0 * density * kRotorPi * radius * radius;
    if (thrust > kSmallestThrust)
    {
        hover = std::sqrt(thrust / disc);
        return hover * InflowRatio(axialSpeed / hover, kPositiveFitQuadratic);
    }
    if (thrust < -kSmallestThrust)
    {
        // Reverse thrust mirrors the branches, with the fit's factor at its full double value.
        hover = std::sqrt(-thrust / disc);
        return -hover * InflowRatio(-(axialSpeed / hover), 1.4);
    }
    hover = 0.0;
    return 0.0;
}

void rotorhead::GetDerivatives(double t, const double*, double* dy)
{
    if (m_Inert)
    {
        m_RelativeSpeed = 0.0;
        m_InducedTarget = 0.0;
        for (int i = 0; i < kStateCount; ++i)
        {
            dy[i] = 0.0;
        }
        return;
    }
    const rigidbody& frame = *m_Frame;
    const qzvector3d xF = frame.GetAxisX();
    const qzvector3d yF = frame.GetAxisY();
    const qzvector3d zF = frame.GetAxisZ();
    m_RelativeSpeed =
        std::fabs(qzbodymath_Dot(qzbodymath_Subtract(frame.GetAngularVelocity(), m_Rotor->GetAngularVelocity()), zF));

    // Without blades the coning has no mean: the head then reads it as 0.
    const double coning = m_Sums.bladeCount > 0 ? m_Sums.coning / m_Sums.bladeCount : 0.0;
    m_Flapping = {-qzbodymath_Dot(m_DiscNormal, xF), -qzbodymath_Dot(m_DiscNormal, yF), coning};
    m_FlybarFlapping = {-qzbodymath_Dot(m_FlybarNormal, xF), -qzbodymath_Dot(m_FlybarNormal, yF), 0.0};
    dy[9] = kLaggedFlappingRate * (m_Flapping.x - m_LaggedFlapping.x);
    dy[10] = kLaggedFlappingRate * (m_Flapping.y - m_LaggedFlapping.y);
    dy[11] = kLaggedFlappingRate * (4.0 * m_Flapping.z - m_LaggedFlapping.z);
    TrackPlane(m_Sums.disc, m_DiscNormal, dy);
    TrackPlane(m_Sums.flybar, m_FlybarNormal, dy + 12);

    const qzvector3d& pF = frame.GetPosition();
    qzvector3d wind = {0.0, 0.0, 0.0};
    if (qzwindinterface* field = qzwindinterface::GetCurrent())
    {
        const int32_t asker = GetAirData() != nullptr ? GetAirData()->GetObjectID() : -1;
        field->GetWind(wind, t, pF, 0, asker, 0.001);
    }
    const double density = qzatmosphere_GetDensity(pF);
    const double thrust = qzbodymath_Dot(m_Sums.bladeForce, zF);
    m_Thrust = thrust;
    const qzvector3d air = qzbodymath_Subtract(frame.GetVelocity(), wind);
    const double axialSpeed = qzbodymath_Dot(air, zF);
    const double inPlaneSpeed = VectorLength(qzbodymath_Subtract(air, qzbodymath_Scale(zF, axialSpeed)));
    double hover = 0.0;
    const double inflow = GetMomentumInflow(thrust, density, m_Radius, axialSpeed, hover);
    // Forward flight: the edgewise stream carries the wake away. This reduction falls as 1/V² at high speed,
    // where momentum theory (Glauert's v = T / (2ρA·V)) falls as 1/V; it is kept for the handling it gives.
    if (std::fabs(hover) > 0.001)
    {
        const double ratio = inPlaneSpeed / (2.0 * hover);
        m_InducedTarget = inflow / (1.0 + ratio * ratio);
    }
    else
    {
        m_InducedTarget = 0.0;
    }
    dy[3] = kInflowRate * (m_InducedTarget - m_InducedVelocity);
    for (int i = 4; i < 8; ++i)
    {
        dy[i] = 0.0;
    }
    dy[8] = m_Sums.elementCount > 0 ? kLoadRate * (m_Sums.elementLoad / m_Sums.elementCount - m_BladeLoad)
                                    : -kLoadRate * m_BladeLoad;
}

void rotorhead::SaveDiscreteState(uint8_t* bytes)
{
    bytes[0] = m_Damaged ? 1 : 0;
}

void rotorhead::RestoreDiscreteState(const uint8_t* bytes)
{
    m_Damaged = bytes[0] != 0;
}

void rotorhead::ApplyScale(double lengthFactor, double massFactor)
{
    m_Radius *= lengthFactor;
    m_CyclicFriction *= massFactor * std::pow(lengthFactor, 4.5);
}

qzvector3d rotorhead::GetWash() const
{
    return qzbodymath_Scale(AxesOf(m_Frame).z, m_InducedVelocity);
}

qzvector3d rotorhead::GetPosition() const
{
    return m_Rotor != nullptr ? m_Rotor->GetPosition() : qzvector3d{0.0, 0.0, 0.0};
}

void rotorhead::WriteMessages(qzmessagepump& pump)
{
    const body_axes rotor = AxesOf(m_Rotor);
    const body_axes frame = AxesOf(m_Frame);
    const double angle =
        -qzmath_Atan2Positive(qzbodymath_Dot(rotor.x, frame.x), qzbodymath_Dot(rotor.x, frame.y)) - kRotorPi / 2.0;
    const qzvector3d lag = {m_Flapping.x - m_LaggedFlapping.x, m_Flapping.y - m_LaggedFlapping.y,
                            4.0 * m_Flapping.z - m_LaggedFlapping.z};
    pump.SendFloat64(m_AngleMessageID, angle);
    pump.SendFloat64(m_SpeedMessageID, m_RelativeSpeed);
    pump.SendVector3(m_FlappingMessageID, m_Flapping);
    pump.SendVector3(m_FlybarFlappingMessageID, m_FlybarFlapping);
    pump.SendFloat64(m_AOAMessageID, 10.0 * VectorLength(lag) + 5.0 * m_BladeLoad);
}

void rotorhead::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void rotorhead::RegisterMessageNames(qzmessage_names& names)
{
    m_AngleMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".RotationAngle")));
    m_SpeedMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".RotationSpeed")));
    m_FlappingMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".Flapping")));
    m_FlybarFlappingMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".FlybarFlapping")));
    m_AOAMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".AOA")));
}
