/*
 * Models a wheel as a spring and damper between a rigid body and the static scenery. CollideStatic
 * gathers nearby objects, then Compute searches the line from the wheel's top to its bottom for a
 * hit and turns the penetration into a normal force. Friction comes from an anchor, a world point
 * the tread is tied to by the same spring stiffness, which slides once the force passes its
 * limits. Angle, spin and anchor are integrated states: Compute leaves their rates in members and
 * GetDerivatives hands them on, so it must run after Compute. Initialise must come first, as it
 * derives the body-frame points used by the rest.
 */
#include "physics/bodies/wheelhull.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/qzcontactsolver_sphere.h"
#include "physics/collision/qzground.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzdebugdraw.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr int32_t kStateKindSpin = 2;
constexpr int32_t kStateKindAnchor = 3;
constexpr double kMinDriftLoad = 0.0001; // N; below it the lateral drift is left out rather than divided by N
constexpr double kDipScale = 0.25;       // of the surface roughness
constexpr double kBrakeSpinFactor = 100.0;

// Surface roughness (m) by the low five bits of the surface kind: 34 hard surface, 35 grass, 36 high grass,
// 37 dirt, 38 meadow, 39 hard roll; plain (32), damage (40) and the rest are smooth.
double Roughness(uint32_t surfaceKind)
{
    // The mask drops the bit worth 32, so 34 becomes 2 and gives 0.001, while 40 becomes 8 and
    // falls to the default.
    switch (surfaceKind & 31u)
    {
    case 2:
        return 0.001;
    case 3:
        return 0.05;
    case 4:
        return 0.1;
    case 5:
    case 6:
    case 7:
        return 0.2;
    default:
        return 0.0;
    }
}

double WheelHullVectorLength(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

// std::fmax(0.0, x) without its library call, to the bit: a NaN gives 0 and -0 stays -0.
double NotBelowZero(double x)
{
    return x >= 0.0 ? x : 0.0;
}
} // namespace

void wheelhull::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("K", &wheelhull::m_K));
    type.AddMember(qzmember_Declare("D", &wheelhull::m_D));
    type.AddMember(qzmember_Declare("Radius", &wheelhull::m_Radius));
    type.AddMember(qzmember_Declare("CorneringFactor", &wheelhull::m_CorneringFactor));
    type.AddMember(qzmember_DeclareReference("Body", &wheelhull::m_Body));
    type.AddMember(qzmember_Declare("R0", &wheelhull::m_R0));
    type.AddMember(qzmember_Declare("X0", &wheelhull::m_X0));
    type.AddMember(qzmember_Declare("Y0", &wheelhull::m_Y0));
    type.AddMember(qzmember_Declare("Z0", &wheelhull::m_Z0));
    // Compute reads this link only while it is connected; otherwise the brake counts as 0.
    type.AddMember(qzmember_Declare("BrakeControl", &wheelhull::m_BrakeControl, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_Declare("RollingFrictionCoefficient", &wheelhull::m_RollingFrictionCoefficient));
    type.AddMember(qzmember_Declare("LateralFrictionCoefficient", &wheelhull::m_LateralFrictionCoefficient));
    type.AddMember(qzmember_Declare("BrakeCoefficient", &wheelhull::m_BrakeCoefficient));
    type.AddMember(qzmember_DeclareOutput<double>("Load", [](const void* object)
                                                  { return static_cast<const wheelhull*>(object)->GetLoad(); }));
    type.AddMember(qzmember_DeclareOutput<double>("Speed", [](const void* object)
                                                  { return static_cast<const wheelhull*>(object)->GetSpeed(); }));
}

QZ_REGISTER_TYPE(wheelhull);

wheelhull::wheelhull()
{
    SetContinuousStateCount(kStateCount);
    // A failed allocation gives null instead of throwing; CollideStatic and Compute then return
    // early, so the wheel gives no force.
    m_ContactRecord = new (std::nothrow) qzcontactsolver_sphere();
}

wheelhull::~wheelhull()
{
    delete m_ContactRecord;
}

// Radius and R0 reach the contact search only through the points Initialise derives, so a later
// change needs Initialise again.
void wheelhull::SetShape(double k, double d, double radius, const qzvector3d& r0)
{
    m_K = k;
    m_D = d;
    m_Radius = radius;
    m_R0 = r0;
}

// Z0 should have unit length: Initialise multiplies it by Radius to place the top and bottom
// points.
void wheelhull::SetAxes(const qzvector3d& x0, const qzvector3d& y0, const qzvector3d& z0)
{
    m_X0 = x0;
    m_Y0 = y0;
    m_Z0 = z0;
}

void wheelhull::SetFriction(double rolling, double lateral, double brake, double cornering)
{
    m_RollingFrictionCoefficient = rolling;
    m_LateralFrictionCoefficient = lateral;
    m_BrakeCoefficient = brake;
    m_CorneringFactor = cornering;
}

// The order here (angle, spin, anchor x, y, z) must match GetStates, SetStates and GetDerivatives.
// The kind sits in the upper 16 bits: 2 << 16 | 1 is 131073 for the angle, and the anchor entries
// are 196608.
void wheelhull::DescribeStates(int32_t* kinds)
{
    kinds[0] = kStateKindSpin << 16 | 1; // the angle follows the new spin
    kinds[1] = kStateKindSpin << 16;
    for (int i = 2; i < kStateCount; ++i)
    {
        kinds[i] = kStateKindAnchor << 16;
    }
}

void wheelhull::GetStates(double* y)
{
    y[0] = m_RotationAngle;
    y[1] = m_RotationSpeed;
    y[2] = m_Anchor.x;
    y[3] = m_Anchor.y;
    y[4] = m_Anchor.z;
}

void wheelhull::SetStates(double, const double* y)
{
    m_RotationAngle = y[0];
    m_RotationSpeed = y[1];
    m_Anchor = {y[2], y[3], y[4]};
}

void wheelhull::Initialise()
{
    // A wheel without a body or a spring would divide by K or Radius and push nothing: it stays inert.
    m_Inert = m_Body == nullptr || !(m_K > 0.0) || !(m_Radius > 0.0);
    // The negated comparisons above also catch a K or Radius that is NaN.
    if (m_Inert)
    {
        qzsysdebug::Debug(true, "wheelhull", "(wheel '%s' needs a Body, K > 0 and Radius > 0 (K=%.3f Radius=%.3f))\n",
                          GetName(), m_K, m_Radius);
        return;
    }
    const rigidbody& body = *m_Body;
    // With R0 at height 0.5, Z0 straight up and Radius 0.3, the top point lies at 0.8 and the
    // bottom at 0.2, before the change to body coordinates.
    m_TopPoint = body.ModelToBody(qzbodymath_Add(m_R0, qzbodymath_Scale(m_Z0, m_Radius)));
    m_BottomPoint = body.ModelToBody(qzbodymath_Subtract(m_R0, qzbodymath_Scale(m_Z0, m_Radius)));
    m_RollingDirection = body.ModelToBodyVector(m_X0);
    // Starting the anchor at the bottom point makes the first airborne drive zero, so it doesn't
    // jump.
    m_Anchor = body.BodyToWorldPoint(m_BottomPoint);
}

void wheelhull::CollideStatic(double timeSpan)
{
    if (m_ContactRecord == nullptr || m_Inert || m_Body == nullptr)
    {
        return;
    }
    // The midpoint of top and bottom is the wheel centre in the body frame.
    const qzvector3d centre = qzbodymath_Scale(qzbodymath_Add(m_TopPoint, m_BottomPoint), 0.5);
    m_ContactRecord->GatherStatic(m_Body->GetPosition(), m_Body->GetAxes(), m_Body->GetVelocity(), centre, m_Radius,
                                  timeSpan);
}

void wheelhull::Compute(double)
{
    if (m_Inert || m_Body == nullptr || m_ContactRecord == nullptr)
    {
        // A wheel made inert after it last worked (an edited model) must not go on integrating that evaluation.
        m_AnchorDrive = {};
        m_SpinAcceleration = 0.0;
        m_Load = 0.0;
        return;
    }
    rigidbody& body = *m_Body;
    // The bottom point's offset from the centre of mass serves the point itself and the force's lever.
    const qzvector3d rb = body.BodyToWorldVector(m_BottomPoint);
    const qzvector3d bottom = qzbodymath_Add(body.GetPosition(), rb);
    // In the air this makes the anchor follow the bottom point. On contact it is replaced further
    // down.
    m_AnchorDrive = qzbodymath_Subtract(bottom, m_Anchor);

    double brake = m_BrakeControl.IsConnected() ? m_BrakeControl.Get() : 0.0;
    // Limits the brake to 0..1; a NaN fails both comparisons and becomes 0.
    brake = brake > 1.0 ? 1.0 : (brake >= 0.0 ? brake : 0.0);
    const double b = brake * m_BrakeCoefficient;
    // Spin decay for a wheel that is airborne or has released its anchor. With b = 0.5 the factor
    // is 1 + 100 * 0.5 = 51, against 1 unbraked.
    m_SpinAcceleration = -(1.0 + kBrakeSpinFactor * b) * m_RotationSpeed;

    // Without a static object near the wheel (none gathered for this frame) nothing can be hit: in flight the
    // ground test and its top point are left out.
    if (m_ContactRecord->GetNearStatic().count == 0)
    {
        // The anchor drive and spin decay set above stay in force; LeaveGround doesn't touch them.
        LeaveGround();
        return;
    }
    const qzvector3d top = body.BodyToWorldPoint(m_TopPoint);
    const qzcontactsolver_hit hit = m_ContactRecord->FindNearestHit(top, bottom, false);
    if (!hit.found)
    {
        LeaveGround();
        return;
    }
    qzvector3d p = hit.contact.point;
    const qzvector3d n = hit.contact.normal;
    // Stored before the dip shifts p, so the ground message and the telemetry carry the contact as
    // it was found.
    m_Ground[0] = n.x;
    m_Ground[1] = n.y;
    m_Ground[2] = n.z;
    m_Ground[3] = p.z;
    if (GetTelemetry() != nullptr)
    {
        GetTelemetry()->SetContact(p);
    }

    // Grass gives 0.05 * 0.25 = 0.0125 m as the scale of the dip.
    const double r = Roughness(hit.contact.surface) * kDipScale;
    if (r != 0.0)
    {
        const double h = qzground::Get().GetDip(p.x, p.y);
        const qzvector3d up = GetAirData() != nullptr ? GetAirData()->GetAxisZ() : qzvector3d{0.0, 0.0, 1.0};
        p = qzbodymath_Subtract(p, qzbodymath_Scale(up, r * h));
    }
    // Resistance as a share of the normal load. On grass with Radius 0.25, a rolling coefficient
    // of 0.01 and no brake it is 0.05 + 0.01 = 0.06.
    const double c = r / m_Radius + m_RollingFrictionCoefficient + b;

    const qzvector3d x = body.BodyToWorldVector(m_RollingDirection);
    // Removes the part along the normal so that friction acts in the ground plane. The length is
    // tested before dividing because the direction may vanish.
    qzvector3d fwd = qzbodymath_Subtract(x, qzbodymath_Scale(n, qzbodymath_Dot(x, n)));
    const double fwdLength = WheelHullVectorLength(fwd);
    fwd = fwdLength > 0.0 ? qzbodymath_Scale(fwd, 1.0 / fwdLength) : qzvector3d{};
    const qzvector3d lat = qzbodymath_Cross(n, fwd);

    // Spring load from the depth of the bottom point below the contact: K = 50000 and 0.02 m give
    // 1000 N. The friction limits use this value without damping, and the clamp keeps it from
    // turning them negative.
    const double normal = NotBelowZero(m_K * qzbodymath_Dot(qzbodymath_Subtract(p, bottom), n));
    const qzvector3d v = body.GetPointVelocity(rb);
    // The damping may pull the wheel into the ground; it is not clamped.
    const qzvector3d fn = qzbodymath_Scale(n, normal - m_D * qzbodymath_Dot(v, n));

    if (m_AnchorValid == 0)
    {
        // At touchdown the anchor is put on the contact point, so friction starts from zero
        // instead of from the distance to an old anchor. The drive computed above used the old
        // anchor, but both branches below replace it.
        m_AnchorValid = 1;
        m_Anchor = p;
    }
    const qzvector3d d = qzbodymath_Subtract(m_Anchor, p);
    qzvector3d force = fn;
    // A wheel whose rolling direction stands along the normal has no tread direction: normal force only, as
    // with a released anchor, rather than friction along a direction of no length.
    if (WheelHullVectorLength(d) > kAnchorReleaseDistance || !(fwdLength > 0.0))
    {
        // Draws the anchor back to the contact point; the force stays the normal force alone
        // meanwhile.
        m_AnchorDrive = qzbodymath_Subtract(p, m_Anchor);
    }
    else
    {
        const double forwardSpeed = qzbodymath_Dot(v, fwd);
        // Pulls the spin towards free rolling: 10 m/s forwards with Radius 0.25 aims at -40 rad/s.
        m_SpinAcceleration = kSpinRate * (-forwardSpeed / m_Radius - m_RotationSpeed);
        double s = qzbodymath_Dot(d, fwd);
        double longitudinal = m_K * s;
        double lateral = m_K * qzbodymath_Dot(d, lat);
        const double rollingLimit = normal * c;
        if (std::fabs(longitudinal) > rollingLimit)
        {
            // The wheel rolls once the anchor pulls harder than the resistance. With K = 50000, an
            // offset of 0.01 m asks for 500 N; a limit of 60 N leaves 60 N with the same sign.
            longitudinal = std::copysign(rollingLimit, longitudinal);
        }
        else
        {
            // Below the limit the wheel is held, and a zero s switches off the cornering drift.
            s = 0.0;
        }
        const double circle = normal * m_LateralFrictionCoefficient;
        const double tangential = std::sqrt(longitudinal * longitudinal + lateral * lateral);
        double drift = 0.0;
        if (tangential > circle)
        {
            // Scaling both parts by one factor keeps the direction of the friction: 1000 N against
            // a circle of 800 N scales each by 0.8.
            longitudinal *= circle / tangential;
            lateral *= circle / tangential;
        }
        else if (normal > kMinDriftLoad)
        {
            // Sideways creep of the anchor, growing with the ratio of lateral force to load and
            // with the rolling offset s.
            drift = m_CorneringFactor * lateral / normal * s;
            // With the lateral force when rolling forwards, against it backwards (and when the speed is no number).
            if (!(forwardSpeed >= 0.0))
            {
                drift = -drift;
            }
        }
        // Unlimited forces over K give back the tangential offset, which cancels against p -
        // anchor, so without drift the anchor stays put along the ground. A limited force leaves
        // the excess: 60 N of 500 N gives 0.0012 - 0.01 = -0.0088 m along fwd, so the anchor
        // slides until the spring force fits the limit.
        m_AnchorDrive = qzbodymath_Add(
            qzbodymath_Add(qzbodymath_Scale(lat, lateral / m_K + drift), qzbodymath_Scale(fwd, longitudinal / m_K)),
            qzbodymath_Subtract(p, m_Anchor));
        force = qzbodymath_Add(fn, qzbodymath_Add(qzbodymath_Scale(fwd, longitudinal), qzbodymath_Scale(lat, lateral)));
    }
    body.AddForceAtPoint(force, rb);
    // The load is the length of the whole force, friction and damping included.
    m_Load = WheelHullVectorLength(force);
}

// Reports a level plane at height 0 and clears the anchor flag, so the next contact sets a fresh
// anchor.
void wheelhull::LeaveGround()
{
    m_Ground[0] = 0.0;
    m_Ground[1] = 0.0;
    m_Ground[2] = 1.0;
    m_Ground[3] = 0.0;
    m_AnchorValid = 0;
    m_Load = 0.0;
}

// Ignores the passed time and states: the spin is the one SetStates stored, and the other rates
// are what the last Compute left.
void wheelhull::GetDerivatives(double, const double*, double* dy)
{
    dy[0] = m_RotationSpeed;
    dy[1] = m_SpinAcceleration;
    dy[2] = kAnchorRate * m_AnchorDrive.x;
    dy[3] = kAnchorRate * m_AnchorDrive.y;
    dy[4] = kAnchorRate * m_AnchorDrive.z;
    if (m_Body == nullptr || !qzdebugdraw::Get().IsDrawing())
    {
        return;
    }
    const qzvector3d centre =
        m_Body->BodyToWorldPoint(qzbodymath_Scale(qzbodymath_Add(m_TopPoint, m_BottomPoint), 0.5));
    const qzvector3d u = qzbodymath_Scale(m_Body->BodyToWorldVector(m_RollingDirection), m_Radius);
    // Half the vector from top to bottom, the circle's second radius beside the rolling direction.
    const qzvector3d w =
        m_Body->BodyToWorldVector(qzbodymath_Scale(qzbodymath_Subtract(m_BottomPoint, m_TopPoint), 0.5));
    qzdebugdraw_Circle(centre, u, w, {0.0f, 1.0f, 1.0f, 1.0f});
}

// The exponents suit a load growing with massFactor * s³: at s = 0.5 and mass factor 1, K falls to
// 0.25 and the load to 0.125, so the deflection halves with the wheel. Must precede Initialise,
// which derives the contact points from Radius and R0.
void wheelhull::ApplyScale(double lengthFactor, double massFactor)
{
    const double s = lengthFactor;
    m_K *= massFactor * s * s;
    m_D *= massFactor * s * s * std::sqrt(s);
    m_Radius *= s;
    m_R0 = qzbodymath_Scale(m_R0, s);
}

void wheelhull::Place(const qzvector3d& translation, const qzmatrix3d& rotation)
{
    // The anchor moves as the body's Position does.
    m_Anchor = qzbodymath_Add(qzbodymath_Multiply(rotation, m_Anchor), translation);
}

void wheelhull::WriteMessages(qzmessagepump& pump)
{
    pump.SendFloat64(static_cast<uint32_t>(m_RotationAngleID), m_RotationAngle);
    pump.SendFloat64(static_cast<uint32_t>(m_RotationSpeedID), m_RotationSpeed);
    // The announced size is four doubles, 32 bytes, and must match what the loop appends.
    if (pump.BeginMessage(static_cast<uint32_t>(m_GroundID), true, false, qzmessagepump::ValueType::FourDoubles,
                          sizeof(m_Ground)))
    {
        for (double value : m_Ground)
        {
            pump.AppendDouble(value);
        }
    }
}

void wheelhull::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

// The IDs used by WriteMessages are set here, so this must run first, with the wheel's name
// already given.
void wheelhull::RegisterMessageNames(qzmessage_names& names)
{
    m_RotationAngleID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".RotationAngle"));
    m_RotationSpeedID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".RotationSpeed"));
    m_GroundID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Ground"));
}
