/*
 * Simulates a rope as a chain of point masses joined by damped springs, with ends that can hang on
 * bodies or hooks, an optional pulley and a winch that shortens it. Initialise allocates the
 * arrays and lays the rope out; Refresh picks parameters again and repeats the layout. During
 * integration SetStates loads the elements and rebuilds the segment constants, Compute adds up the
 * forces, pushes the holders and sets the reel speed, and GetDerivatives reads those results, so
 * it must follow Compute. StepAccepted handles release, slip-off and breakage, and rewrites the
 * state vector if the rope breaks.
 */
#include "physics/bodies/rope.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/types/qzmember_declare.h"
#include "core/memory/qzmemory.h"
#include "core/sys/qzsysdebug.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/hook.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/qzcontactsolver_sphere.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr double kRopePi = 3.14159265358979323846;
constexpr double kDegree = kRopePi / 180.0;
constexpr double kGravity = 9.81;                // m/s²
constexpr double kTiny = 1.1754943508222875e-38; // 2^-126, keeps a normalisation of a zero vector finite
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kMaxWind = 20.0;            // m/s; stronger gusts would whip a light rope apart
constexpr double kLift = 0.3;                // m, Refresh raises the inner elements off the ground
constexpr double kHeavyTow = 30.0;           // kg, from this aircraft mass on a tow takes the strong rope
constexpr uint32_t kWindFlags = 6;           // mean wind and gusts
constexpr double kWindTolerance = 0.01;      // s
constexpr uint32_t kZigzagSeed = 0x726f7065; // the same zigzag on every run
// Four vectors and five scalars per element: 4 * 3 + 5 = 17. This must match the sum of the take()
// calls in Allocate; with a smaller value the last arrays would run past the buffer.
constexpr int32_t kPerElement = 17;          // float64 words per element in the buffer

double RopeVectorLength(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

// Unit vector of d and its length; straight up for a vanishing segment.
qzvector3d UnitOf(const qzvector3d& d, double& length)
{
    length = RopeVectorLength(d);
    // Two coinciding elements would otherwise divide by zero. The length keeps its measured value,
    // so the caller still gets the right stretch.
    if (length <= kEpsilon)
    {
        return {0.0, 0.0, 1.0};
    }
    return qzbodymath_Scale(d, 1.0 / length);
}

// Compared in place: the test runs every accepted step, which allocates nothing.
bool IsWinchHook(const hook* h)
{
    constexpr char16_t kName[] = u"WinchHook";
    // std::size counts the terminating zero as well: 10 units for 9 letters. The length is
    // compared first, so std::equal stays inside the name's data.
    constexpr uint64_t kLength = std::size(kName) - 1;
    return h != nullptr && h->GetName().GetLength() == kLength &&
           std::equal(kName, kName + kLength, h->GetName().GetData());
}

template <typename Setter> qzmemberbase* DeclareSetter(const qzstring_view& name, Setter setter)
{
    return qzmember_DeclareSetterTarget<double>(name, setter, qzmemberbase::kFlagOutput);
}
} // namespace

// Plain fields are written directly and take effect when the code next reads them. The setter
// targets run a method instead, which lets SetTotalLength, for example, rebuild the segments at
// once.
void rope::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("NumElements", &rope::m_NumElements));
    type.AddMember(qzmember_Declare("TotalLength", &rope::m_TotalLength));
    type.AddMember(qzmember_Declare("TotalMass", &rope::m_TotalMass));
    type.AddMember(qzmember_Declare("Elongation", &rope::m_Elongation));
    type.AddMember(qzmember_Declare("Radius", &rope::m_Radius));
    type.AddMember(qzmember_Declare("CollisionRadius", &rope::m_CollisionRadius));
    type.AddMember(qzmember_Declare("MaximumForce", &rope::m_MaximumForce));
    type.AddMember(qzmember_Declare("MinimumLength", &rope::m_MinimumLength));
    type.AddMember(qzmember_Declare("FixedPoint0", &rope::m_FixedPoint0));
    type.AddMember(qzmember_Declare("FixedPoint1", &rope::m_FixedPoint1));
    type.AddMember(qzmember_DeclareReference("Body0", &rope::m_Body0));
    type.AddMember(qzmember_DeclareReference("Body1", &rope::m_Body1));
    type.AddMember(qzmember_DeclareReference("Hook0", &rope::m_Hook0));
    type.AddMember(qzmember_DeclareReference("Hook1", &rope::m_Hook1));
    type.AddMember(qzmember_DeclareReference("Pulley", &rope::m_Pulley));
    type.AddMember(qzmember_Declare("PulleyN", &rope::m_PulleyN));
    type.AddMember(qzmember_Declare("FixedPointPulley", &rope::m_FixedPointPulley));
    type.AddMember(qzmember_Declare("PulleyRadius", &rope::m_PulleyRadius));
    type.AddMember(qzmember_Declare("MaxDragSpeed", &rope::m_MaxDragSpeed));
    type.AddMember(qzmember_Declare("MaxDragForce", &rope::m_MaxDragForce));
    type.AddMember(qzmember_Declare("SlowDownAngle", &rope::m_SlowDownAngle));
    type.AddMember(qzmember_Declare("StopAngle", &rope::m_StopAngle));
    type.AddMember(qzmember_Declare("WinchWidth", &rope::m_WinchWidth));
    type.AddMember(qzmember_Declare("WinchRadius", &rope::m_WinchRadius));
    type.AddMember(qzmember_Declare("SidewaysMoveFactor", &rope::m_SidewaysMoveFactor));
    type.AddMember(qzmember_Declare("EngineMode", &rope::m_EngineMode));
    type.AddMember(qzmember_Declare("StandardDragDistance", &rope::m_StandardDragDistance));
    type.AddMember(DeclareSetter("SetSwitchedOn", [](void* o, double v) { static_cast<rope*>(o)->SetSwitchedOn(v); }));
    type.AddMember(DeclareSetter("SetDragSpeed", [](void* o, double v) { static_cast<rope*>(o)->SetDragSpeed(v); }));
    type.AddMember(
        DeclareSetter("SetAircraftVMin", [](void* o, double v) { static_cast<rope*>(o)->SetAircraftVMin(v); }));
    type.AddMember(
        DeclareSetter("SetAircraftMass", [](void* o, double v) { static_cast<rope*>(o)->SetAircraftMass(v); }));
    type.AddMember(
        DeclareSetter("SetAircraftWingspan", [](void* o, double v) { static_cast<rope*>(o)->SetAircraftWingspan(v); }));
    type.AddMember(
        DeclareSetter("SetDragSpeedRatio", [](void* o, double v) { static_cast<rope*>(o)->SetDragSpeedRatio(v); }));
    type.AddMember(
        DeclareSetter("SetTotalLength", [](void* o, double v) { static_cast<rope*>(o)->SetTotalLength(v); }));
    type.AddMember(qzmember_Declare("HandleLongRopes", &rope::m_HandleLongRopes));
    type.AddMember(qzmember_Declare("KeepRopeAboveGround", &rope::m_KeepRopeAboveGround));
    type.AddMember(qzmember_Declare("RepellConstant", &rope::m_RepellConstant));
    type.AddMember(qzmember_Declare("RotationDamping", &rope::m_RotationDamping));
    type.AddMember(qzmember_Declare("StabilityDamping", &rope::m_StabilityDamping));
    type.AddMember(qzmember_Declare("UseParameterAutomatic", &rope::m_UseParameterAutomatic));
    type.AddMember(qzmember_Declare("AircraftMassPreset", &rope::m_AircraftMassPreset));
    type.AddMember(qzmember_Declare("DragForcePreset", &rope::m_DragForcePreset));
    type.AddMember(qzmember_Declare("RopeMassPreset", &rope::m_RopeMassPreset));
    type.AddMember(qzmember_Declare("RopeRadiusPreset", &rope::m_RopeRadiusPreset));
    type.AddMember(qzmember_Declare("RopeForcePreset", &rope::m_RopeForcePreset));
    type.AddMember(qzmember_Declare("ElongationPreset", &rope::m_ElongationPreset));
    type.AddMember(qzmember_Declare("DragSpeedFactorPreset", &rope::m_DragSpeedFactorPreset));
    type.AddMember(qzmember_Declare("StartUpTime", &rope::m_StartUpTime));
    type.AddMember(qzmember_Declare("StartUpDragForce", &rope::m_StartUpDragForce));
    type.AddMember(qzmember_Declare("SlideOutAngle", &rope::m_SlideOutAngle));
    type.AddMember(qzmember_DeclareOutput<double>("IsConnected", [](const void* o)
                                                  { return static_cast<const rope*>(o)->IsConnected(); }));
    type.AddMember(qzmember_DeclareOutput<double>("IsSwitchedOn", [](const void* o)
                                                  { return static_cast<const rope*>(o)->IsSwitchedOn(); }));
}

QZ_REGISTER_TYPE(rope);

rope::rope() = default;

rope::~rope()
{
    for (qzcontactsolver_sphere* record : m_Contacts)
    {
        qzmemory_Destroy(record);
    }
    // The per-element arrays all point into this one block, so it is the only one to free; the
    // contact records are separate objects.
    qzmemory_FreeArray(m_Buffer);
}

// Leaves m_Count at 0 when the buffer cannot be had. The layout, force, step and message methods
// return early below two elements, so such a rope stays inert.
bool rope::Allocate()
{
    int32_t n = m_NumElements;
    if (n < 2)
    {
        qzsysdebug::Debug(true, "rope", "(rope '%s': NumElements %d is below 2; 2 used)\n", GetName(), n);
        n = 2;
        m_NumElements = n;
    }
    m_Buffer = static_cast<double*>(qzmemory_AllocateArray(uint64_t(n) * kPerElement, sizeof(double), true));
    if (m_Buffer == nullptr)
    {
        return false;
    }
    m_Count = n;
    double* next = m_Buffer;
    // Hands out consecutive blocks of words * n doubles. A block is indexed by element, so
    // component k of vector i is at 3 * i + k.
    const auto take = [&next, n](int32_t words)
    {
        double* block = next;
        next += int64_t(words) * n;
        return block;
    };
    m_Positions = take(3);
    m_Velocities = take(3);
    m_ElementForce = take(3);
    m_SegmentForce = take(3);
    m_SegmentLength = take(1);
    m_ElementMass = take(1);
    m_InverseMass = take(1);
    m_SpringConstant = take(1);
    m_DampingConstant = take(1);
    for (int32_t i = 0; i < n; ++i)
    {
        qzcontactsolver_sphere* record = qzmemory_Create<qzcontactsolver_sphere>();
        if (record != nullptr)
        {
            record->SetShape({}, double(float(m_CollisionRadius)));
        }
        // A null record is stored too, so that record i stays with element i. CollideStatic and
        // ComputeForces skip a null entry, and that element then has no ground contact.
        m_Contacts.PushBack(record);
    }
    // Three positions and three velocities per element, then current length, drum offset and
    // switched-on time.
    SetContinuousStateCount(6 * n + 3);
    return true;
}

// Index of the element that sits on the pulley, or -1 without a pulley or when Initialise found
// PulleyN out of range. As -1 matches no element, loops can compare i with it directly.
int32_t rope::GetPulleyElement() const
{
    return m_Pulley != nullptr && m_PulleyUsable ? m_PulleyN : -1;
}

double rope::IsConnected() const
{
    const bool start = m_Body0 != nullptr || m_Hook0 != nullptr;
    const bool end = m_Body1 != nullptr || m_Hook1 != nullptr;
    return start && end ? 1.0 : 0.0;
}

double rope::GetDrumAngle() const
{
    return m_WinchRadius != 0.0 ? m_CurrentLength * 2.0 * kRopePi / m_WinchRadius : 0.0;
}

// The ratio enters the maximum drag speed only through the presets, so they are worked out again.
void rope::SetDragSpeedRatio(double value)
{
    m_DragSpeedRatio = value;
    ApplyWinchPresets();
}

// Sets the length now unrolled and the minimum together. m_TotalLength stays as it is, so the mass
// per metre does not change and a shorter rope gets lighter.
void rope::SetTotalLength(double value)
{
    m_CurrentLength = value;
    m_MinimumLength = value;
    UpdateSegments();
}

void rope::DescribeStates(int32_t* kinds)
{
    const int32_t n = m_Count;
    std::fill(kinds, kinds + 3 * n, 0x30000);
    std::fill(kinds + 3 * n, kinds + 6 * n, 0x40000);
    kinds[6 * n] = 0x20000;
    kinds[6 * n + 1] = 0x20000;
}

// The order here is shared with SetStates and GetDerivatives; a change in one needs the same
// change in the others.
void rope::GetStates(double* y)
{
    const int32_t n = m_Count;
    std::copy(m_Positions, m_Positions + 3 * n, y);
    std::copy(m_Velocities, m_Velocities + 3 * n, y + 3 * n);
    y[6 * n] = m_CurrentLength;
    y[6 * n + 1] = m_DrumOffset;
    y[6 * n + 2] = m_SwitchedOnTime;
}

void rope::SetStates(double, const double* y)
{
    const int32_t n = m_Count;
    std::copy(y, y + 3 * n, m_Positions);
    std::copy(y + 3 * n, y + 6 * n, m_Velocities);
    m_CurrentLength = y[6 * n];
    m_DrumOffset = y[6 * n + 1];
    m_SwitchedOnTime = y[6 * n + 2];
    // The current length is itself a state that changes while the winch runs, so rest lengths,
    // masses and spring constants are rebuilt for each state loaded.
    UpdateSegments();
}

// Keeps the divisors and masses of UpdateSegments positive and finite. A bad value falls back to
// the last one accepted for the same member; entry i of m_Accepted belongs to entry i of kChecked.
void rope::CheckProperties()
{
    struct checked
    {
        const char* name;
        double rope::*value;
    };
    static constexpr checked kChecked[] = {{"TotalLength", &rope::m_TotalLength},
                                           {"TotalMass", &rope::m_TotalMass},
                                           {"Elongation", &rope::m_Elongation},
                                           {"MinimumLength", &rope::m_MinimumLength}};
    static_assert(std::size(kChecked) == sizeof(m_Accepted) / sizeof(m_Accepted[0]));
    for (size_t i = 0; i < std::size(kChecked); ++i)
    {
        double& value = this->*kChecked[i].value;
        if (std::isfinite(value) && value > 0.0)
        {
            m_Accepted[i] = value;
            continue;
        }
        qzsysdebug::Debug(true, "rope", "(rope '%s': %s %g is not a positive number; %g kept)\n", GetName(),
                          kChecked[i].name, value, m_Accepted[i]);
        // Written back to the member itself, so the message appears once per bad value and not at
        // every evaluation.
        value = m_Accepted[i];
    }
}

// Derives rest length, mass, spring and damping constant from the current length. It runs after
// anything that changes length, mass, force or elongation. It can also switch the winch off, once
// the rope is reeled in to its minimum length.
void rope::UpdateSegments()
{
    const int32_t n = m_Count;
    if (n < 2)
    {
        return;
    }
    CheckProperties();
    const int32_t p = GetPulleyElement();
    if (p < 0)
    {
        if (m_CurrentLength < m_MinimumLength)
        {
            m_SwitchedOn = 0.0;
        }
        // n elements have n - 1 segments between them. The last entry belongs to no segment, but
        // it gives the last element its mass below.
        std::fill(m_SegmentLength, m_SegmentLength + n, m_CurrentLength / (n - 1));
    }
    else
    {
        // Only the segments before the pulley are reeled in; the part behind it keeps the length
        // LayOut measured. There are p segments before and n - p - 1 behind, both at least 1
        // because a usable pulley lies within 1 to n - 2.
        const double winchSide = m_CurrentLength - m_PulleySideLength;
        if (winchSide < m_MinimumLength)
        {
            m_SwitchedOn = 0.0;
        }
        for (int32_t i = 0; i < n; ++i)
        {
            m_SegmentLength[i] = i < p ? winchSide / p : m_PulleySideLength / (n - p - 1);
        }
    }
    const double perMetre = m_TotalMass / m_TotalLength;
    for (int32_t i = 0; i < n; ++i)
    {
        // The constant is negative, so a stretched segment pulls its far element back. The force
        // reaches MaximumForce when the strain equals Elongation: with 10000 N, 0.15 and 5 m
        // segments it is about -13333 N/m, and 0.75 m of stretch gives 10000 N.
        m_SpringConstant[i] = -m_MaximumForce / (m_SegmentLength[i] * m_Elongation);
        m_ElementMass[i] = perMetre * m_SegmentLength[i];
        // Damping follows mass and stiffness and has the same negative sign, so it opposes the
        // relative speed of the two ends.
        m_DampingConstant[i] = -std::sqrt(2.0 * m_ElementMass[i] * std::fabs(m_SpringConstant[i]));
        m_InverseMass[i] = 1.0 / m_ElementMass[i];
    }
}

// Point where the rope leaves the drum. The direction from the drum centre is at right angles to
// both the drum axis, Body1's y axis, and the line to element n - 2. With the axis along y and the
// rope leading off along +x it is (0, 0, -1), the underside of the drum. The result moves with
// element n - 2.
qzvector3d rope::GetDrumPoint() const
{
    if (m_Body1 == nullptr || m_Count < 2)
    {
        return {};
    }
    const qzvector3d axis = m_Body1->GetAxisY();
    const qzvector3d d = qzbodymath_Subtract(GetPosition(m_Count - 2), m_Body1->GetPosition());
    const qzvector3d out = qzbodymath_Cross(axis, d);
    // The tiny term covers a rope in line with the axis: the direction becomes zero and the point
    // falls on the drum's centre.
    const qzvector3d n = qzbodymath_Scale(out, 1.0 / std::sqrt(qzbodymath_Dot(out, out) + kTiny));
    const qzvector3d centre =
        m_Body1->BodyToWorldPoint({m_FixedPoint1.x, m_FixedPoint1.y + m_DrumOffset, m_FixedPoint1.z});
    return qzbodymath_Add(centre, qzbodymath_Scale(n, m_WinchRadius));
}

// Puts the ends and the pulley element where their holders are, overriding what the integrator
// computed for them. An end without a holder is left alone and moves freely.
void rope::MoveDrivenElements(bool withVelocities)
{
    const int32_t last = m_Count - 1;
    if (m_Body0 != nullptr)
    {
        const qzvector3d offset = m_Body0->BodyToWorldVector(m_FixedPoint0);
        SetPosition(0, qzbodymath_Add(m_Body0->GetPosition(), offset));
        if (withVelocities)
        {
            SetElementVelocity(0, m_Body0->GetPointVelocity(offset));
        }
    }
    if (m_Body1 != nullptr)
    {
        const qzvector3d drum = GetDrumPoint();
        SetPosition(last, drum);
        if (withVelocities)
        {
            // Lever arm from the body's position to the drum point; the body's turning adds its
            // cross product to the velocity.
            const qzvector3d r = qzbodymath_Subtract(drum, m_Body1->GetPosition());
            SetElementVelocity(
                last, qzbodymath_Add(m_Body1->GetVelocity(), qzbodymath_Cross(m_Body1->GetAngularVelocity(), r)));
        }
    }
    // The hooks come after the bodies, so a hook wins when both are set for one end.
    if (m_Hook0 != nullptr)
    {
        SetPosition(0, m_Hook0->GetPosition());
        if (withVelocities)
        {
            SetElementVelocity(0, m_Hook0->GetPointVelocity());
        }
    }
    if (m_Hook1 != nullptr)
    {
        SetPosition(last, m_Hook1->GetPosition());
        if (withVelocities)
        {
            SetElementVelocity(last, m_Hook1->GetPointVelocity());
        }
    }
    const int32_t p = GetPulleyElement();
    if (p >= 0)
    {
        const qzvector3d offset = m_Pulley->BodyToWorldVector(m_FixedPointPulley);
        SetPosition(p, qzbodymath_Add(m_Pulley->GetPosition(), offset));
        if (withVelocities)
        {
            SetElementVelocity(p, m_Pulley->GetPointVelocity(offset));
        }
    }
}

void rope::UpdateDrivenElements()
{
    if (m_Count >= 2)
    {
        MoveDrivenElements(false);
    }
}

// Places the elements anew between the two ends, at rest and with the winch off. Ends without a
// holder keep their present position, which StepAccepted uses to leave a broken rope's end at its
// release point.
void rope::LayOut()
{
    const int32_t n = m_Count;
    if (n < 2)
    {
        return;
    }
    const int32_t last = n - 1;
    if (m_Body0 != nullptr)
    {
        SetPosition(0, m_Body0->BodyToWorldPoint(m_FixedPoint0));
    }
    if (m_Body1 != nullptr)
    {
        SetPosition(last, GetDrumPoint());
    }
    if (m_Hook0 != nullptr)
    {
        SetPosition(0, m_Hook0->GetPosition());
    }
    if (m_Hook1 != nullptr)
    {
        SetPosition(last, m_Hook1->GetPosition());
    }
    const int32_t p = GetPulleyElement();
    if (p < 0)
    {
        const qzvector3d start = GetPosition(0);
        const qzvector3d d = qzbodymath_Subtract(GetPosition(last), start);
        const double dist = RopeVectorLength(d);
        m_CurrentLength = dist;
        const qzvector3d step = qzbodymath_Scale(d, 1.0 / (n - 1));
        bool zigzag = false;
        qzvector3d side;
        if (dist < m_MinimumLength)
        {
            m_CurrentLength = m_MinimumLength;
            if (m_HandleLongRopes)
            {
                // Neighbours end up 2a apart sideways, so each segment becomes MinimumLength / (n
                // - 1) long. With a minimum of 50 m, ends 30 m apart and 21 elements, a is 40 / 40
                // = 1 m; a step of 1.5 m and 2 m sideways make 2.5 m, and 20 segments make 50 m.
                const double a = std::sqrt(m_MinimumLength * m_MinimumLength - dist * dist) / (2.0 * (n - 1));
                const double h = std::sqrt(step.x * step.x + step.y * step.y + kTiny);
                // Horizontal and at right angles to the rope. For a vertical rope both components
                // are zero, so it stays straight.
                side = {a * step.y / h, -a * step.x / h, 0.0};
                zigzag = true;
            }
        }
        UpdateSegments();
        for (int32_t i = 1; i < last; ++i)
        {
            SetPosition(i, qzbodymath_Add(GetPosition(i - 1), step));
        }
        if (zigzag && n > 4)
        {
            // Alternating sideways offsets make the path about MinimumLength long; the small random shifts keep
            // the elements off a regular pattern.
            m_Random.Seed(kZigzagSeed);
            qzvector3d s = side;
            // The two outermost elements at either end stay on the straight line, which is why the
            // zigzag needs at least five elements.
            for (int32_t i = 2; i <= n - 3; ++i)
            {
                // The random share grows from the ends to the middle. For 21 elements it is 0.012
                // at i = 2 and 0.107 at i = 10, and it stays below 0.125, so neighbours keep their
                // order along the rope.
                const double c = std::min(i - 1, n - i - 2) * 0.25 / n;
                const double r1 = m_Random.NextUniform();
                const double r2 = m_Random.NextUniform();
                const double j = (2.0 * r1 - 1.0) * c;
                const double f = 1.0 + (2.0 * r2 - 1.0) * c;
                SetPosition(i, qzbodymath_Add(GetPosition(i),
                                              qzbodymath_Add(qzbodymath_Scale(step, j), qzbodymath_Scale(s, f))));
                s = qzbodymath_Scale(s, -1.0);
            }
        }
    }
    else
    {
        SetPosition(p, m_Pulley->BodyToWorldPoint(m_FixedPointPulley));
        const qzvector3d start = GetPosition(0);
        const qzvector3d pulley = GetPosition(p);
        const qzvector3d end = GetPosition(last);
        for (int32_t i = 1; i < p; ++i)
        {
            SetPosition(i, qzbodymath_Add(start, qzbodymath_Scale(qzbodymath_Subtract(pulley, start), double(i) / p)));
        }
        for (int32_t i = p + 1; i < last; ++i)
        {
            SetPosition(i, qzbodymath_Add(
                               pulley, qzbodymath_Scale(qzbodymath_Subtract(end, pulley), double(i - p) / (last - p))));
        }
        // The rest lengths are taken from the measured distances, so the rope starts without
        // tension on both sides of the pulley. MinimumLength does not lengthen it here.
        m_PulleySideLength = RopeVectorLength(qzbodymath_Subtract(end, pulley));
        m_CurrentLength = RopeVectorLength(qzbodymath_Subtract(pulley, start)) + m_PulleySideLength;
        UpdateSegments();
    }
    std::fill(m_Velocities, m_Velocities + 3 * n, 0.0);
    std::fill(m_ElementForce, m_ElementForce + 3 * n, 0.0);
    m_SwitchedOn = 0.0;
    // With the time back at zero, the next switch-on goes through the start-up phase again.
    m_SwitchedOnTime = 0.0;
}

// The buffer is allocated on the first call only. The pulley is checked before LayOut, because
// GetPulleyElement depends on the result.
void rope::Initialise()
{
    if (m_Count == 0 && !Allocate())
    {
        qzsysdebug::Debug(true, "rope", "(rope '%s': no memory for its elements)\n", GetName());
        return;
    }
    CheckProperties();
    m_PulleyUsable = m_PulleyN >= 1 && m_PulleyN <= m_Count - 2;
    if (m_PulleyN != -1 && !m_PulleyUsable)
    {
        qzsysdebug::Debug(true, "rope", "(rope '%s': PulleyN %d is outside 1 to %d; no pulley)\n", GetName(), m_PulleyN,
                          m_Count - 2);
    }
    if (m_Body0 != nullptr)
    {
        // Converted before the layout, since the drum point and the driven elements read the fixed
        // points in body coordinates.
        m_FixedPoint0 = m_Body0->ModelToBody(m_FixedPoint0);
    }
    if (m_Body1 != nullptr)
    {
        m_FixedPoint1 = m_Body1->ModelToBody(m_FixedPoint1);
    }
    LayOut();
    std::fill(m_Velocities, m_Velocities + 3 * m_Count, 0.0);
    std::fill(m_ElementForce, m_ElementForce + 3 * m_Count, 0.0);
    // Replaces the length LayOut measured, so the segments get their rest length from TotalLength
    // wherever the ends are.
    m_CurrentLength = m_TotalLength;
    UpdateSegments();
    m_DragFactor = 0.05;
}

// Chooses the parameters first and lays the rope out last, because the layout needs the final
// minimum length and segment constants.
void rope::Refresh()
{
    if (m_Count < 2)
    {
        return;
    }
    CheckProperties();
    if (m_Hook0 != nullptr && m_Hook1 != nullptr)
    {
        const rigidbody* a = m_Hook0->GetBody();
        const rigidbody* b = m_Hook1->GetBody();
        if (a != nullptr || b != nullptr)
        {
            // The lighter partner decides, as it is the one a stiff rope would jerk most. If only
            // one hook has a body, that body's mass counts.
            const double m = a == nullptr   ? b->GetMass()
                             : b == nullptr ? a->GetMass()
                                            : std::min(a->GetMass(), b->GetMass());
            if (m >= kHeavyTow)
            {
                m_TotalMass = 1.0;
                m_MaximumForce = 10000.0;
                m_Elongation = 0.15;
            }
            else
            {
                m_TotalMass = 0.1;
                m_MaximumForce = 1000.0;
                m_Elongation = 0.2;
            }
            // A short rope would be stiff enough to jerk the aircraft; it stretches as much as a 20 m one.
            if (m_MinimumLength < 20.0)
            {
                // Elongation was set afresh just above, so repeated calls do not pile up the
                // factor. A 5 m light rope gets 0.2 * 20 / 5 = 0.8, which is 4 m of stretch at
                // full force, the same as 20 m at 0.2.
                m_Elongation *= 20.0 / m_MinimumLength;
            }
        }
    }
    ApplyWinchPresets();
    LayOut();
    if (m_KeepRopeAboveGround)
    {
        // Only the inner elements are raised; the ends must stay at their holders.
        for (int32_t i = 1; i < m_Count - 1; ++i)
        {
            m_Positions[3 * i + 2] += kLift;
        }
    }
}

// Sets the drag speed from the aircraft's minimum speed in either case. The rest comes from the
// preset tables only when the automatic is on, and it then replaces the values Refresh chose for a
// tow.
void rope::ApplyWinchPresets()
{
    const double v = 1.2 * m_AircraftVMin * m_DragSpeedRatio;
    m_MaxDragSpeed = v;
    if (!m_UseParameterAutomatic)
    {
        return;
    }
    // Finds the heaviest class whose mass does not exceed the aircraft's, so the masses must rise
    // with the index. With classes of, say, 5, 20, 100 and 400 kg, a 50 kg aircraft gets class 1;
    // one below 5 kg gets class 0.
    int32_t c = 3;
    while (c > 0 && m_AircraftMassPreset[c] > m_AircraftMass)
    {
        --c;
    }
    m_TotalMass = m_RopeMassPreset[c];
    m_Radius = m_RopeRadiusPreset[c];
    m_MaxDragForce = m_DragForcePreset[c];
    m_MaximumForce = m_RopeForcePreset[c];
    m_Elongation = m_ElongationPreset[c];
    m_MaxDragSpeed = v * m_DragSpeedFactorPreset[c];
    // Mass, force and elongation have changed, and the segment constants derive from them.
    UpdateSegments();
}

// Prepares the contact records for a time span. ComputeForces then tests these records at each
// evaluation without gathering again.
void rope::CollideStatic(double timeSpan)
{
    const qzmatrix3d identity; // the elements have no turn
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (m_Contacts[i] != nullptr)
        {
            m_Contacts[i]->GatherStatic(GetPosition(i), identity, GetVelocity(i), {}, 2.0 * m_CollisionRadius,
                                        timeSpan);
        }
    }
}

// Adds a damped push along the normal and a friction force to one element. The depth is relative:
// for a radius of 0.1 m and a contact point 0.04 m above the bottom, it is 0.04 * 0.5 / 0.1 = 0.2.
void rope::AddContactForce(const qzcontact& contact, int32_t i)
{
    const qzvector3d p = GetPosition(i);
    const qzvector3d v = GetVelocity(i);
    const double r = m_CollisionRadius;
    const qzvector3d& n = contact.normal;
    const qzvector3d bottom = {p.x, p.y, p.z - r};
    // Depth from the element's bottom, relative to its diameter.
    const double s = qzbodymath_Dot(qzbodymath_Subtract(contact.point, bottom), n) * 0.5 / r;
    // Scaled with the element's mass, so light and heavy ropes are accelerated alike at the same
    // depth.
    const double k = m_ElementMass[i] * m_ContactStiffnessFactor;
    const double c = -2.0 * std::sqrt(k);
    const qzvector3d push = qzbodymath_Scale(n, s * k + qzbodymath_Dot(n, v) * c);
    const qzvector3d vHat = qzbodymath_Scale(v, 1.0 / std::sqrt(qzbodymath_Dot(v, v) + kTiny));
    // The part of the direction of motion that lies in the surface, deliberately not brought back
    // to length 1: friction fades as the motion turns towards the normal, and it vanishes for an
    // element at rest.
    const qzvector3d slide = qzbodymath_Subtract(vHat, qzbodymath_Scale(n, qzbodymath_Dot(n, vHat)));
    const qzvector3d friction = qzbodymath_Scale(slide, -qzbodymath_Dot(n, push));
    Store(m_ElementForce, i, qzbodymath_Add(GetElementForce(i), qzbodymath_Add(push, friction)));
}

// Adds spring, damping and wind forces on top of the weight and contact forces already in
// m_ElementForce. Each internal force goes to one end and, reversed, to the other, so it cancels
// over the rope. m_SegmentForce keeps the spring part alone, which StepAccepted tests for slip-off
// and breakage.
void rope::AddSegmentForces(const qzvector3d& wind)
{
    const int32_t n = m_Count;
    const int32_t p = GetPulleyElement();
    const auto add = [this](int32_t i, const qzvector3d& f)
    { Store(m_ElementForce, i, qzbodymath_Add(GetElementForce(i), f)); };
    const auto subtract = [this](int32_t i, const qzvector3d& f)
    { Store(m_ElementForce, i, qzbodymath_Subtract(GetElementForce(i), f)); };
    const double drag = m_DragFactor * m_Radius;
    for (int32_t i = 0; i < n - 1; ++i)
    {
        double length = 0.0;
        const qzvector3d u = UnitOf(qzbodymath_Subtract(GetPosition(i + 1), GetPosition(i)), length);
        const double e = length - m_SegmentLength[i];
        // The segment that ends at the pulley is handled here together with the one that starts
        // there. Its own pass, with i + 1 == p, therefore adds only the drag.
        if (p >= 0 && i == p)
        {
            // The rope slides freely over the pulley: both segments at it carry one tension from their summed
            // stretch and stretch rate, the springs in series.
            double lengthBefore = 0.0;
            const qzvector3d ub = UnitOf(qzbodymath_Subtract(GetPosition(p), GetPosition(p - 1)), lengthBefore);
            const qzvector3d dvBefore = qzbodymath_Subtract(GetVelocity(p), GetVelocity(p - 1));
            const qzvector3d dvAfter = qzbodymath_Subtract(GetVelocity(p + 1), GetVelocity(p));
            // Slack on one side offsets stretch on the other: 0.3 m and -0.1 m count as 0.2 m.
            double stretch = e + (lengthBefore - m_SegmentLength[p - 1]);
            double rate = qzbodymath_Dot(dvBefore, ub) + qzbodymath_Dot(dvAfter, u);
            if (stretch < 0.0)
            {
                stretch *= m_RepellConstant;
                rate *= m_RepellConstant;
            }
            // Two springs in series: with -1000 N/m each and 0.1 m of summed stretch the tension
            // is 0.1 / -0.002 = -50 N, which pulls both neighbours towards the pulley.
            const double tension = stretch / (1.0 / m_SpringConstant[p - 1] + 1.0 / m_SpringConstant[p]);
            const qzvector3d before = qzbodymath_Scale(ub, tension);
            const qzvector3d after = qzbodymath_Scale(u, tension);
            Store(m_SegmentForce, p - 1, before);
            Store(m_SegmentForce, p, after);
            add(p, before);
            subtract(p - 1, before);
            add(p + 1, after);
            subtract(p, after);
            const double damping = rate / (1.0 / m_DampingConstant[p - 1] + 1.0 / m_DampingConstant[p]);
            const qzvector3d g1 = qzbodymath_Add(
                qzbodymath_Scale(qzbodymath_Subtract(dvBefore, qzbodymath_Scale(ub, qzbodymath_Dot(dvBefore, ub))),
                                 m_StabilityDamping * m_DampingConstant[p - 1]),
                qzbodymath_Scale(ub, damping));
            add(p, g1);
            subtract(p - 1, g1);
            const qzvector3d g2 = qzbodymath_Add(
                qzbodymath_Scale(qzbodymath_Subtract(dvAfter, qzbodymath_Scale(u, qzbodymath_Dot(dvAfter, u))),
                                 m_StabilityDamping * m_DampingConstant[p]),
                qzbodymath_Scale(u, damping));
            add(p + 1, g2);
            subtract(p, g2);
        }
        else if (p < 0 || i + 1 != p)
        {
            qzvector3d dv = qzbodymath_Subtract(GetVelocity(i + 1), GetVelocity(i));
            double stretch = e;
            // A slack segment keeps only this share of spring and damping. At 0 the rope can only
            // pull; at 1 it would push like a rod.
            if (stretch < 0.0)
            {
                stretch *= m_RepellConstant;
                dv = qzbodymath_Scale(dv, m_RepellConstant);
            }
            const qzvector3d spring = qzbodymath_Scale(u, stretch * m_SpringConstant[i]);
            Store(m_SegmentForce, i, spring);
            add(i + 1, spring);
            subtract(i, spring);
            // The whole relative velocity is damped by StabilityDamping and its part along the
            // rope once more in full. With 0.1, motion along the rope is damped by 1.1 and motion
            // across it by 0.1.
            const qzvector3d g = qzbodymath_Scale(
                qzbodymath_Add(qzbodymath_Scale(dv, m_StabilityDamping), qzbodymath_Scale(u, qzbodymath_Dot(dv, u))),
                m_DampingConstant[i]);
            add(i + 1, g);
            subtract(i, g);
        }
        // Cross-flow drag of the segment, shared by its two ends.
        const double scale = (e + m_SegmentLength[i]) * drag;
        // Either end uses its own velocity against the wind. The drag grows with the square of the
        // speed: at 10 m/s straight across and a scale of 0.0005, each end gets 0.05 N.
        for (const int32_t k : {i + 1, i})
        {
            const qzvector3d r = qzbodymath_Subtract(wind, GetVelocity(k));
            const qzvector3d cross = qzbodymath_Subtract(r, qzbodymath_Scale(u, qzbodymath_Dot(r, u)));
            add(k, qzbodymath_Scale(cross, RopeVectorLength(r) * scale));
        }
    }
}

// Sets the reel speed, negative when the rope is drawn in, and the drum's sideways rate. It reads
// the summed force on element 0, so it must run after AddSegmentForces.
void rope::RunWinch()
{
    m_ReelSpeed = 0.0;
    m_DrumShiftRate = 0.0;
    // Written as a negated comparison so that a NaN also counts as off.
    if (!(m_SwitchedOn > 1e-6))
    {
        return;
    }
    const double pull = RopeVectorLength(GetElementForce(0));
    if (m_EngineMode < 1)
    {
        if (pull < m_MaxDragForce)
        {
            // The speed falls in a straight line with the pull: with a limit of 1000 N, a pull of
            // 250 N, full switch and 20 m/s maximum, the rope comes in at 15 m/s. At or above the
            // limit the drum stands still.
            m_ReelSpeed = -(m_MaxDragForce - pull) / (m_MaxDragForce + 0.001) * m_SwitchedOn * m_MaxDragSpeed;
        }
    }
    else
    {
        double limit = m_MaxDragForce;
        if (m_SwitchedOnTime < m_StartUpTime)
        {
            limit = m_StartUpDragForce;
        }
        else if (m_SwitchedOnTime < 2.0 * m_StartUpTime)
        {
            // The limit rises linearly during the second start-up period. From 200 N to 1000 N
            // with a start-up time of 3 s, it is 600 N at 4.5 s. A start-up time of 0 never gets
            // here, so there is no division by zero.
            limit = m_StartUpDragForce +
                    (m_MaxDragForce - m_StartUpDragForce) * (m_SwitchedOnTime - m_StartUpTime) / m_StartUpTime;
        }
        if (pull < limit)
        {
            // The root keeps the speed high until the pull nears the limit. Without load it is 1.4
            // times the maximum drag speed, and it comes down to that speed at about half the
            // limit.
            m_ReelSpeed = -1.4 * m_MaxDragSpeed * m_SwitchedOn * std::sqrt((limit - pull) / (limit + 0.001));
        }
        m_ReelSpeed = std::min(m_ReelSpeed, m_MaxDragSpeed);
    }
    if (m_SlowDownAngle > 0.0)
    {
        const qzvector3d a = GetPosition(0);
        const qzvector3d b = GetPosition(m_Count - 1);
        const double theta = std::fabs(std::atan2(a.z - b.z, std::hypot(a.x - b.x, a.y - b.y))) / kDegree;
        if (theta > m_StopAngle)
        {
            m_ReelSpeed = 0.0;
        }
        else if (theta > m_SlowDownAngle)
        {
            // Fades out smoothly towards the stop angle: with 60 and 80 degrees, 70 gives q = 0.5
            // and a quarter of the speed. Equal angles cannot divide by zero, as the stop branch
            // is taken first.
            const double q = std::max(0.0, (m_StopAngle - theta) / (m_StopAngle - m_SlowDownAngle));
            m_ReelSpeed *= q * q;
        }
    }
    // Without a drum radius there is no drum to turn: the rope stays where it is on it.
    m_DrumShiftRate = m_WinchRadius != 0.0 ? m_ReelSpeed * m_SidewaysMoveFactor / (2.0 * kRopePi * m_WinchRadius) : 0.0;
}

// The holders are moved first, because all the forces depend on the driven positions and
// velocities. With pushHolders false, the same forces are computed but nothing is added to bodies
// or hooks.
void rope::ComputeForces(double t, bool pushHolders)
{
    const int32_t n = m_Count;
    if (n < 2)
    {
        return;
    }
    const int32_t last = n - 1;
    const int32_t p = GetPulleyElement();
    MoveDrivenElements(true);
    for (int32_t i = 0; i < n; ++i)
    {
        // Starts the sums afresh; contacts and segments add to them below.
        Store(m_ElementForce, i, {0.0, 0.0, -kGravity * m_ElementMass[i]});
    }
    for (int32_t i = 0; i < n; ++i)
    {
        // Elements held by a hook, the drum or the pulley follow their holder, so ground contact
        // does not act on them.
        const bool held =
            (i == 0 && m_Hook0 != nullptr) || (i == last && (m_Body1 != nullptr || m_Hook1 != nullptr)) || i == p;
        qzcontactsolver_sphere* record = m_Contacts[i];
        if (held || record == nullptr)
        {
            continue;
        }
        const qzvector3d c = GetPosition(i);
        // The test line is the element's vertical diameter, from top to bottom.
        if (record->CollideSegment({c.x, c.y, c.z + m_CollisionRadius}, {c.x, c.y, c.z - m_CollisionRadius}))
        {
            for (const qzcontact& contact : record->GetStaticList())
            {
                AddContactForce(contact, i);
            }
        }
    }
    qzvector3d wind;
    if (qzwindinterface* service = qzwindinterface::GetCurrent())
    {
        // One sample at the middle element serves for the whole rope.
        service->GetWind(wind, t, GetPosition(n / 2), kWindFlags, GetObjectID(), kWindTolerance);
        const double speed = RopeVectorLength(wind);
        if (speed > kMaxWind)
        {
            // Only the strength is limited; the direction stays. A wind of 40 m/s is halved.
            wind = qzbodymath_Scale(wind, kMaxWind / speed);
        }
    }
    AddSegmentForces(wind);
    RunWinch();
    if (!pushHolders)
    {
        return;
    }
    // A holder takes the whole force summed on its element, including weight, damping and drag,
    // not just the spring tension.
    if (m_Body0 != nullptr)
    {
        m_Body0->AddForceAtPoint(GetElementForce(0), m_Body0->BodyToWorldVector(m_FixedPoint0));
    }
    if (m_Body1 != nullptr)
    {
        m_Body1->AddForceAtPoint(GetElementForce(last), qzbodymath_Subtract(GetDrumPoint(), m_Body1->GetPosition()));
        m_Body1->AddTorque(qzbodymath_Scale(m_Body1->GetAngularVelocity(), -m_RotationDamping));
    }
    if (m_Hook0 != nullptr)
    {
        m_Hook0->AddForce(GetElementForce(0));
    }
    if (m_Hook1 != nullptr)
    {
        m_Hook1->AddForce(GetElementForce(last));
    }
    if (p >= 0)
    {
        m_Pulley->AddForceAtPoint(GetElementForce(p), m_Pulley->BodyToWorldVector(m_FixedPointPulley));
    }
}

void rope::Compute(double t)
{
    ComputeForces(t, true);
}

// Reads what the last ComputeForces left in the members. Driven elements get ordinary derivatives
// too, but MoveDrivenElements puts them back on their holders at the next evaluation.
void rope::GetDerivatives(double, const double*, double* dy)
{
    const int32_t n = m_Count;
    std::copy(m_Velocities, m_Velocities + 3 * n, dy);
    for (int32_t i = 0; i < n; ++i)
    {
        for (int32_t k = 0; k < 3; ++k)
        {
            dy[3 * n + 3 * i + k] = m_ElementForce[3 * i + k] * m_InverseMass[i];
        }
    }
    dy[6 * n] = m_ReelSpeed;
    // RunWinch gives the sideways rate per metre reeled in; the direction says which way the rope
    // is being laid across the drum.
    dy[6 * n + 1] = m_DrumDirection * m_DrumShiftRate;
    dy[6 * n + 2] = m_SwitchedOn > 0.001 ? 1.0 : 0.0;
}

// Deals with events that must not happen in trial steps: commanded release, the ring slipping off
// a winch hook, breakage and the turn of the drum shift. The segment forces used here follow from
// positions and spring constants alone, so the time passed on for the wind does not affect them.
void rope::StepAccepted(double* y)
{
    const int32_t n = m_Count;
    if (n < 2)
    {
        return;
    }
    if (m_Hook0 != nullptr && m_Hook0->GetReleaseControl().IsConnected() && m_Hook0->GetRelease() > 0.5)
    {
        m_Hook0 = nullptr;
    }
    if (m_Hook1 != nullptr && m_Hook1->GetReleaseControl().IsConnected() && m_Hook1->GetRelease() > 0.5)
    {
        m_Hook1 = nullptr;
    }
    // The segment forces of the accepted state. The holders are not pushed: the next evaluation starts from
    // these states without clearing the bodies' force sums.
    ComputeForces(0.0, false);
    const double alpha = m_SlideOutAngle * kDegree;
    for (hook** held : {&m_Hook0, &m_Hook1})
    {
        if (!IsWinchHook(*held))
        {
            continue;
        }
        const qzmatrix3d frame = (*held)->GetFrame();
        const qzvector3d d = qzbodymath_Add(qzbodymath_Scale(qzbodymath_Column(frame, 0), std::cos(alpha)),
                                            qzbodymath_Scale(qzbodymath_Column(frame, 2), std::sin(alpha)));
        // The taut rope, seen from the hook, points to the back side of d: the ring slips off.
        const bool start = held == &m_Hook0;
        const double along = qzbodymath_Dot(d, GetSegmentForce(start ? 0 : n - 2));
        if (start ? along > 0.0 : along < 0.0)
        {
            *held = nullptr;
        }
    }
    // Overload counts only while the rope is held at both ends, with a hook at the start.
    if (m_Hook0 != nullptr && (m_Body1 != nullptr || m_Hook1 != nullptr))
    {
        for (int32_t i = 0; i < n - 1; ++i)
        {
            if (!(RopeVectorLength(GetSegmentForce(i)) > m_MaximumForce))
            {
                continue;
            }
            // The end nearer to the overloaded segment lets go. With 10 elements, segments 0 to 4
            // free the start and 5 to 8 the end.
            if (i < n / 2)
            {
                m_ReleasePointStart = m_Hook0->GetPosition();
                m_Hook0 = nullptr;
            }
            else
            {
                if (m_Body1 != nullptr)
                {
                    m_ReleasePointEnd = GetDrumPoint();
                }
                if (m_Hook1 != nullptr)
                {
                    m_ReleasePointEnd = m_Hook1->GetPosition();
                }
                m_Hook1 = nullptr;
                m_Body1 = nullptr;
            }
            // Both ends are set to the stored release points, and LayOut then moves the end that
            // is still held back to its holder. The freed end thus stays where it let go.
            SetPosition(0, m_ReleasePointStart);
            SetPosition(n - 1, m_ReleasePointEnd);
            LayOut();
            m_SwitchedOn = 0.0;
            // The layout changed positions, velocities, length and time, so the integrator's
            // vector must take them over, or the next SetStates would undo the layout.
            GetStates(y);
            return;
        }
    }
    // The offset is measured from the drum's fixed point: a width of 0.4 m reverses the shift
    // beyond 0.2 m on either side.
    if (std::fabs(m_DrumOffset) > m_WinchWidth / 2.0)
    {
        m_DrumDirection = -m_DrumDirection;
    }
}

// Shifts the elements as a whole. Those with a holder are placed from it again at the next
// evaluation or message.
void rope::Place(const qzvector3d& translation, const qzmatrix3d&)
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        SetPosition(i, qzbodymath_Add(GetPosition(i), translation));
    }
}

void rope::WriteMessages(qzmessagepump& pump)
{
    if (m_Count < 2)
    {
        return;
    }
    // The holders may have moved since the last evaluation; without this the rope would be sent
    // detached from them.
    UpdateDrivenElements();
    // Three float64 coordinates per element make 24 bytes.
    pump.SendBytes(uint32_t(m_CentersID), m_Positions, uint32_t(m_Count) * 24u);
    pump.SendFloat64(uint32_t(m_AngleID), GetDrumAngle());
}

void rope::RegisterMessages(qzmodel& model)
{
    // The identifiers derive from the object's name and must be set before WriteMessages sends
    // with them.
    m_AngleID = model.GetMessageID(GetName().Concat(".Angle"));
    m_CentersID = model.GetMessageID(GetName().Concat(".Centers"));
}
