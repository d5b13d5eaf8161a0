/*
 * Simulates a tapering chain of point masses hung from a body and prepares it for drawing.
 * Initialise turns the properties into per-element lists and lays the chain out at rest. In a
 * step, SetStates has to load the state before Compute, which puts the held elements back on the
 * body, sums the forces per element and hands the held elements' share to the body. GetDerivatives
 * then reads just the stored velocities and forces. WriteMessages rebuilds the frames and the
 * heading from the current positions before it sends them.
 */
#include "physics/bodies/drogue.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"

#include <cmath>

namespace
{
constexpr int32_t kDrogueKindPosition = 3;
constexpr int32_t kDrogueKindVelocity = 4;
constexpr double kStraightening = 0.05;   // share of the drag factor that turns a segment towards the one before
constexpr double kSkinFriction = 0.005;   // share of the drag factor that acts along the relative wind
constexpr double kHangingSpread = 1e-4;   // (horizontal spread / TotalLength)² below which the heading is kept
constexpr double kTinyDistance = 0x1p-52; // m; a shorter chord gives no axis of its own

double DrogueVectorLength(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

// The part of v across the unit direction u.
qzvector3d Across(const qzvector3d& v, const qzvector3d& u)
{
    return qzbodymath_Subtract(v, qzbodymath_Scale(u, qzbodymath_Dot(v, u)));
}
} // namespace

// The strings are the property names and stand apart from the field names, so renaming a field
// leaves them as they are. The layout direction is not a property and keeps its default, world +x.
void drogue::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("NumElements", &drogue::m_NumElements));
    type.AddMember(qzmember_Declare("TotalLength", &drogue::m_TotalLength));
    type.AddMember(qzmember_Declare("TotalMass", &drogue::m_TotalMass));
    type.AddMember(qzmember_Declare("FrontRadius", &drogue::m_FrontRadius));
    type.AddMember(qzmember_Declare("EndRadius", &drogue::m_EndRadius));
    type.AddMember(qzmember_Declare("FixedLength", &drogue::m_FixedLength));
    type.AddMember(qzmember_Declare("FixedRadius", &drogue::m_FixedRadius));
    type.AddMember(qzmember_Declare("FixedPoint", &drogue::m_FixedPoint));
    type.AddMember(qzmember_DeclareReference("Body", &drogue::m_Body));
}

QZ_REGISTER_TYPE(drogue);

void drogue::DescribeStates(int32_t* kinds)
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        // Six states per element, position then velocity: element 2 owns 12 to 14 and 15 to 17.
        // GetStates, SetStates and GetDerivatives rely on the same layout and must change together
        // with it.
        int32_t* element = kinds + 6 * i;
        for (int k = 0; k < 3; ++k)
        {
            element[k] = kDrogueKindPosition << 16 | 3;
            element[3 + k] = kDrogueKindVelocity << 16;
        }
    }
}

void drogue::GetStates(double* y)
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        qzbodymath_Store(m_Positions[i], y + 6 * i);
        qzbodymath_Store(m_Velocities[i], y + 6 * i + 3);
    }
}

void drogue::SetStates(double, const double* y)
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        m_Positions[i] = qzbodymath_Load(y + 6 * i);
        m_Velocities[i] = qzbodymath_Load(y + 6 * i + 3);
    }
}

// Ignores the time and state arguments, so SetStates and Compute must have run for the same state.
// A held element has zero force after Compute and so no acceleration; its position still moves at
// the velocity taken from the body.
void drogue::GetDerivatives(double, const double*, double* dy)
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        qzbodymath_Store(m_Velocities[i], dy + 6 * i);
        qzbodymath_Store(qzbodymath_Scale(m_ElementForce[i], m_InverseMass[i]), dy + 6 * i + 3);
    }
}

void drogue::Initialise()
{
    m_FixedCount = m_FixedLength > 0.0 ? 2 : 1;
    // From the model's coordinates each time, so that a model rebuilt by the editor holds the same point.
    m_FixedPointBody = m_Body != nullptr ? m_Body->ModelToBody(m_FixedPoint) : m_FixedPoint;
    // The element count and the list sizes are settled once. A later call with another NumElements
    // keeps the old count, while lengths, radii, masses and constants below are derived afresh.
    if (m_Count == 0)
    {
        int32_t n = m_NumElements;
        if (n < 2)
        {
            qzsysdebug::Debug(false, "drogue", "WARNING: drogue '%s' has NumElements %d; a chain needs 2, 2 used\n",
                              GetName(), n);
            n = 2;
        }
        m_Count = n;
        SetContinuousStateCount(6 * n);
        const uint64_t count = static_cast<uint64_t>(n);
        for (qzlist<qzvector3d>* list : {&m_Positions, &m_Velocities, &m_ElementForce})
        {
            list->AssignFill(count, qzvector3d{});
        }
        for (qzlist<double>* list : {&m_SegmentLength, &m_InverseLength, &m_HalfInverseLength, &m_SquaredLength,
                                     &m_ElementRadius, &m_ElementMass, &m_InverseMass})
        {
            list->AssignFill(count, 0.0);
        }
        m_ElementFrame.AssignFill(3 * count, qzvector3d{});
        for (uint64_t i = 0; i < count; ++i)
        {
            m_ElementFrame[3 * i] = {1.0, 0.0, 0.0};
            m_ElementFrame[3 * i + 1] = {0.0, 1.0, 0.0};
            m_ElementFrame[3 * i + 2] = {0.0, 0.0, 1.0};
        }
    }
    const int32_t n = m_Count;
    const int32_t fixed = m_FixedCount; // n is at least 2
    const double m0 = m_TotalMass / n;
    auto setSegment = [this](int32_t i, double length)
    {
        m_SegmentLength[i] = length;
        m_InverseLength[i] = 1.0 / length;
        m_HalfInverseLength[i] = 0.5 / length;
        m_SquaredLength[i] = length * length;
    };
    m_ElementRadius[0] = m_FrontRadius;
    m_ElementMass[0] = m0;
    // Element 0 has no segment before it. The zeros spare a division by zero, and the zero length
    // also removes the drag on this element in Compute.
    m_SegmentLength[0] = 0.0;
    m_InverseLength[0] = 0.0;
    m_HalfInverseLength[0] = 0.0;
    m_SquaredLength[0] = 0.0;
    // The taper starts at the last held element; the property itself stays as read.
    double front = m_FrontRadius;
    if (fixed == 2)
    {
        setSegment(1, m_FixedLength);
        m_ElementRadius[1] = m_FixedRadius;
        m_ElementMass[1] = m0;
        front = m_FixedRadius;
    }
    // With two elements that are both held nothing is left to taper, and the divisions by n -
    // fixed would be by zero.
    if (n > fixed)
    {
        const double radiusStep = (m_EndRadius - front) / (n - fixed);
        // The free segments share what the held one leaves over: with the defaults 5 m / 9 = 0.556
        // m each. The result must not be 0, since setSegment divides by it.
        const double length = (m_TotalLength - m_FixedLength) / (n - fixed);
        for (int32_t i = fixed; i < n; ++i)
        {
            m_ElementRadius[i] = front + (i - 1) * radiusStep;
            setSegment(i, length);
            // The mass shrinks or grows with the radius.
            m_ElementMass[i] = m_ElementMass[i - 1] + m0 * radiusStep / front;
        }
    }
    for (int32_t i = 0; i < n; ++i)
    {
        m_InverseMass[i] = 1.0 / m_ElementMass[i];
    }
    // The spring constant is a force per unit of strain, so the stiffness in N/m is its size
    // divided by the segment length. With the defaults of 0.1 kg and 10 elements it is -50 N, and
    // the damping is -sqrt(2 * 50 * 0.1 / 10) = -1 N s.
    m_SpringConstant = -500.0 * m_TotalMass;
    m_DampingConstant = -std::sqrt(-2.0 * m_SpringConstant * m_TotalMass / n);
    LayOut();
}

// Puts the elements one rest length apart, so that no spring is loaded at the start, and clears
// velocities and forces. It needs the segment lengths and the held point that Initialise has just
// derived.
void drogue::LayOut()
{
    const int32_t n = m_Count;
    if (m_Body != nullptr)
    {
        m_Positions[0] = m_Body->BodyToWorldPoint(m_FixedPointBody);
        // With one held element this is only provisional: the loop below starts at element 1 and
        // overwrites it.
        m_Positions[1] = qzbodymath_Add(m_Positions[0], qzbodymath_Scale(m_Body->GetAxisX(), m_FixedLength));
    }
    else
    {
        m_Positions[0] = m_FixedPointBody;
        if (m_FixedCount == 2)
        {
            m_Positions[1] = qzbodymath_Add(m_Positions[0], qzbodymath_Scale(m_LayoutDirection, m_FixedLength));
        }
    }
    for (int32_t i = m_FixedCount; i < n; ++i)
    {
        m_Positions[i] = qzbodymath_Add(m_Positions[i - 1], qzbodymath_Scale(m_LayoutDirection, m_SegmentLength[i]));
    }
    for (int32_t i = 0; i < n; ++i)
    {
        m_Velocities[i] = {};
        m_ElementForce[i] = {};
    }
    m_Angle = 0.0;
}

qzvector3d drogue::SecondHeldPoint() const
{
    return qzbodymath_Add(m_FixedPointBody, {m_FixedLength, 0.0, 0.0});
}

// Needs a body. The velocity is that of the body's material point, so it includes the body's spin;
// GetPointVelocity takes the offset turned into world axes, not a world position.
void drogue::Hold(int32_t element, const qzvector3d& bodyPoint)
{
    m_Positions[element] = m_Body->BodyToWorldPoint(bodyPoint);
    m_Velocities[element] = m_Body->GetPointVelocity(m_Body->BodyToWorldVector(bodyPoint));
}

void drogue::Compute(double t)
{
    // Without a body the forces stay as they were, which after LayOut means zero, so the chain
    // gets no acceleration.
    if (m_Body == nullptr || m_Count == 0)
    {
        return;
    }
    const int32_t n = m_Count;
    const int32_t fixed = m_FixedCount;
    Hold(0, m_FixedPointBody);
    if (fixed == 2)
    {
        Hold(1, SecondHeldPoint());
    }

    qzvector3d wind;
    if (qzwindinterface* source = qzwindinterface::GetCurrent())
    {
        // The wind is sampled once, at the first element, and serves the whole chain.
        source->GetWind(wind, t, m_Positions[0], kWindFlags, GetObjectID(), kWindTimeTolerance);
    }
    const double windSpeed = DrogueVectorLength(wind);
    if (windSpeed > kMaxWind)
    {
        // Keeps the direction and cuts the speed: 20 m/s is scaled by 0.8 to 16 m/s.
        wind = qzbodymath_Scale(wind, kMaxWind / windSpeed);
    }

    // Uses the rest length, so it is a unit vector just when segment 1 is at that length, as it is
    // between two held elements.
    const qzvector3d reference =
        qzbodymath_Scale(qzbodymath_Subtract(m_Positions[1], m_Positions[0]), m_InverseLength[1]);
    const qzvector3d up = GetAirData() != nullptr ? GetAirData()->GetAxisZ() : qzvector3d{0.0, 0.0, 1.0};
    for (int32_t i = 0; i < n; ++i)
    {
        // An assignment, not an addition: it discards the forces of the last call and must come
        // before the loops below, which add to it.
        m_ElementForce[i] = qzbodymath_Scale(up, -rigidbody::kGravity * m_ElementMass[i]);
    }

    // The held elements feel the wind across the body's x axis only.
    const qzvector3d axisX = m_Body->GetAxisX();
    for (int32_t i = 0; i < fixed; ++i)
    {
        const qzvector3d relative = qzbodymath_Subtract(wind, m_Velocities[i]);
        // The + 1 adds a drag linear in speed to the quadratic one, so that slow motion is damped
        // too. The factor is 0 for element 0, whose segment length is 0.
        const double factor =
            (DrogueVectorLength(relative) + 1.0) * m_SegmentLength[i] * m_ElementRadius[i] * kDragCoefficient;
        m_ElementForce[i] = qzbodymath_Add(m_ElementForce[i], qzbodymath_Scale(Across(relative, axisX), factor));
    }

    qzvector3d previous = reference;
    const double windAlong = qzbodymath_Dot(wind, reference);
    for (int32_t i = fixed; i < n; ++i)
    {
        const double length = m_SegmentLength[i];
        const qzvector3d d = qzbodymath_Subtract(m_Positions[i], m_Positions[i - 1]);
        // Close to |d| - length for small stretches, without a square root: length 0.5 and |d| 0.6
        // give (0.36 - 0.25) * 1 = 0.11 instead of 0.10.
        double stretch = (qzbodymath_Dot(d, d) - m_SquaredLength[i]) * m_HalfInverseLength[i];
        qzvector3d dv = qzbodymath_Subtract(m_Velocities[i], m_Velocities[i - 1]);
        // Must come before the slack scaling changes stretch. The divisor equals (d² + length²) /
        // (2 length), at least half the length, so even coinciding elements cause no division by
        // zero.
        const qzvector3d u = qzbodymath_Scale(d, 1.0 / (stretch + length));
        if (stretch < 0.0)
        {
            stretch *= kSlackFactor;
            dv = qzbodymath_Scale(dv, kSlackFactor);
        }
        const double inverse = m_InverseLength[i];
        // Negative for a stretched segment at rest, which pulls element i back to i - 1. With -50
        // N, length 0.5 and stretch 0.11, e is 4 * -5.5 = -22 per metre of d. The opposite force
        // on i - 1 carries the pull up the chain to the held elements.
        const double e = inverse * inverse * (qzbodymath_Dot(d, dv) * m_DampingConstant + stretch * m_SpringConstant);
        m_ElementForce[i] = qzbodymath_Add(m_ElementForce[i], qzbodymath_Scale(d, e));
        m_ElementForce[i - 1] = qzbodymath_Subtract(m_ElementForce[i - 1], qzbodymath_Scale(d, e));

        const double q = length * kDragCoefficient * m_ElementRadius[i];
        const qzvector3d relative = qzbodymath_Subtract(wind, m_Velocities[i]);
        qzvector3d force = qzbodymath_Scale(Across(relative, u), (DrogueVectorLength(relative) + 1.0) * q);
        force = qzbodymath_Add(force, qzbodymath_Scale(relative, kSkinFriction * q));
        force = qzbodymath_Add(force, qzbodymath_Scale(Across(u, previous), kStraightening * q * windAlong));
        m_ElementForce[i] = qzbodymath_Add(m_ElementForce[i], force);
        previous = u;
    }

    // Runs after the loop, when the held elements have also collected the pull of the first free
    // segment. Clearing the force afterwards keeps GetDerivatives from accelerating an element
    // that the body already carries.
    m_Body->AddForceAtPoint(m_ElementForce[0], m_Body->BodyToWorldVector(m_FixedPointBody));
    m_ElementForce[0] = {};
    if (fixed == 2)
    {
        m_Body->AddForceAtPoint(m_ElementForce[1], m_Body->BodyToWorldVector(SecondHeldPoint()));
        m_ElementForce[1] = {};
    }
}

void drogue::GetAxes(qzvector3d& x, qzvector3d& y, qzvector3d& z) const
{
    if (m_Body != nullptr)
    {
        x = m_Body->GetAxisX();
        y = m_Body->GetAxisY();
        z = m_Body->GetAxisZ();
        return;
    }
    x = {1.0, 0.0, 0.0};
    y = {0.0, 1.0, 0.0};
    z = {0.0, 0.0, 1.0};
}

void drogue::UpdateFrames()
{
    if (m_Count == 0)
    {
        return;
    }
    const int32_t n = m_Count;
    const int32_t fixed = m_FixedCount;
    qzvector3d x;
    qzvector3d y;
    qzvector3d z;
    GetAxes(x, y, z);
    for (int32_t i = 0; i < fixed; ++i)
    {
        if (m_Body != nullptr)
        {
            // SetStates may have loaded integrated positions for the held elements, so they are
            // put back on the body before drawing.
            m_Positions[i] = m_Body->BodyToWorldPoint(i == 0 ? m_FixedPointBody : SecondHeldPoint());
        }
        m_ElementFrame[3 * i] = x;
        m_ElementFrame[3 * i + 1] = qzbodymath_Scale(y, m_ElementRadius[i]);
        m_ElementFrame[3 * i + 2] = qzbodymath_Scale(z, m_ElementRadius[i]);
    }
    for (int32_t i = fixed; i < n; ++i)
    {
        // The axis runs from the previous to the next element, which smooths the bend at element
        // i; the last one has just its own segment.
        const int32_t next = i + 1 < n ? i + 1 : i;
        const qzvector3d chord = qzbodymath_Subtract(m_Positions[next], m_Positions[i - 1]);
        const double length = DrogueVectorLength(chord);
        const qzvector3d u = length > kTinyDistance ? qzbodymath_Scale(chord, 1.0 / length) : qzvector3d{0, 0, 1};
        // For a unit u this is the part of y across u. Every element projects the same body axes,
        // so no twist builds up along the chain and the drawing follows the body's roll.
        const qzvector3d acrossY = qzbodymath_Cross(qzbodymath_Cross(u, y), u);
        const qzvector3d acrossZ = qzbodymath_Cross(qzbodymath_Cross(u, z), u);
        // |y⊥|² + |z⊥|² = 1 + (u·x)², never below 1 for orthonormal axes.
        const double f =
            m_ElementRadius[i] * std::sqrt(2.0 / (qzbodymath_Dot(acrossY, acrossY) + qzbodymath_Dot(acrossZ, acrossZ)));
        // If u runs along y or z, one of the projections vanishes, and this small share of x keeps
        // its row from being zero. In return the rows are not exactly square to u. f is the radius
        // for u along x and 1.41 times the radius for u at right angles to it.
        const qzvector3d lean = qzbodymath_Scale(x, 0.1);
        m_ElementFrame[3 * i] = u;
        m_ElementFrame[3 * i + 1] = qzbodymath_Scale(qzbodymath_Add(acrossY, lean), f);
        m_ElementFrame[3 * i + 2] = qzbodymath_Scale(qzbodymath_Add(acrossZ, lean), f);
    }
    // Taken as a share of TotalLength: at 5 m the tail must lie more than 5 cm to the side for the
    // heading to change. A tail towards +y gives -π/2.
    const double hx = (m_Positions[n - 1].x - m_Positions[0].x) / m_TotalLength;
    const double hy = (m_Positions[n - 1].y - m_Positions[0].y) / m_TotalLength;
    // A drogue hanging almost straight down has no heading of its own; the last one stays.
    if (hx * hx + hy * hy > kHangingSpread)
    {
        m_Angle = -std::atan2(hy, hx);
    }
}

void drogue::Place(const qzvector3d& translation, const qzmatrix3d&)
{
    // Held elements on a body move only until the next Compute or UpdateFrames, which puts them
    // back on it.
    for (qzvector3d& p : m_Positions)
    {
        p = qzbodymath_Add(p, translation);
    }
}

void drogue::WriteMessages(qzmessagepump& pump)
{
    if (m_Count == 0)
    {
        return;
    }
    // Has to precede the sends, as it changes positions, frames and angle. The vectors go out as
    // raw memory, 10 centres and 30 frame rows for 10 elements, so their layout is part of the
    // message.
    UpdateFrames();
    const uint32_t n = static_cast<uint32_t>(m_Count);
    pump.SendFloat64(static_cast<uint32_t>(m_AngleMessageID), m_Angle);
    pump.SendBytes(static_cast<uint32_t>(m_CentersMessageID), m_Positions.data, n * sizeof(qzvector3d));
    pump.SendBytes(static_cast<uint32_t>(m_OrientationsMessageID), m_ElementFrame.data, 3 * n * sizeof(qzvector3d));
}

void drogue::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

// The IDs are 0 until this has run, so it must come before WriteMessages. They are looked up from
// the name held at that moment; a later change of name does not alter them.
void drogue::RegisterMessageNames(qzmessage_names& names)
{
    m_AngleMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Angle"));
    m_CentersMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Centers"));
    m_OrientationsMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Orientations"));
}
