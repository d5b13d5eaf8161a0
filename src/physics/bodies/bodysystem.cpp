/*
 * Moves a group of rigid bodies as one body with a single set of states. Initialise combines the
 * members' mass, centre and inertia and fixes each member's place in the common frame. In each
 * evaluation SetStates unpacks y, resets force and torque, places the members and clears their
 * accumulators; other components then push the members, and GetDerivatives gathers those pushes
 * and writes dy. SetStates has to run before each GetDerivatives, because the sums it resets are
 * added to there.
 */
#include "physics/bodies/bodysystem.h"

#include "core/sys/qzsysdebug.h"
#include "physics/aero/aircraft.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel_summary.h"

#include <algorithm>

namespace
{

// Takes a copy, so the caller's quaternion keeps its length; SetStates needs both the raw and the
// normalised one.
qzquaterniond BodySystemNormalized(qzquaterniond q)
{
    q.Normalize();
    return q;
}

// a m aᵀ: an inertia given in the frame whose axes are the columns of a, in the outer frame.
qzmatrix3d Rotate(const qzmatrix3d& a, const qzmatrix3d& m)
{
    qzmatrix3d r = qzbodymath_Multiply(a, m);
    qzmatrix3d transposed;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // Matrices are stored column by column: for row 0, column 2 this copies a.m[2], which
            // is row 2, column 0, to index 6.
            transposed.m[3 * column + row] = a.m[3 * row + column];
        }
    }
    return qzbodymath_Multiply(r, transposed);
}
} // namespace

void bodysystem::DeclareMembers(qztype&)
{
}

QZ_REGISTER_TYPE(bodysystem);

bodysystem::bodysystem()
{
    // Three values for position, three for velocity, four for the quaternion and four for its rate
    // make 14, however many members are added.
    SetContinuousStateCount(kStateCount);
}

// The null test comes first because the later messages read the body's name.
bool bodysystem::AddMember(rigidbody* body)
{
    if (body == nullptr)
    {
        qzsysdebug::Debug(true, "bodysystem", "(body system '%s': no body to add)\n", GetName());
        return false;
    }
    if (m_MemberCount >= kMaxMembers)
    {
        qzsysdebug::Debug(true, "bodysystem", "(body system '%s' holds %d bodies already; '%s' not added)\n", GetName(),
                          kMaxMembers, body->GetName());
        return false;
    }
    // The body's own flag is set only in Initialise, so the list is searched as well to catch a
    // body added twice before that.
    if (std::find(m_Members, m_Members + m_MemberCount, body) != m_Members + m_MemberCount || body->IsInBodySystem())
    {
        qzsysdebug::Debug(true, "bodysystem", "(body system '%s': body '%s' belongs to a body system already)\n",
                          GetName(), body->GetName());
        return false;
    }
    m_Members[m_MemberCount++] = body;
    return true;
}

// Takes the members' poses as they are now, so they must already be in place. The system's
// velocity is not worked out from theirs; it is what SetVelocity stored.
void bodysystem::Initialise()
{
    m_Mass = 0.0;
    qzvector3d moment;
    qzvector3d positionSum;
    for (int32_t i = 0; i < m_MemberCount; ++i)
    {
        const rigidbody& member = *m_Members[i];
        m_Mass += member.GetMass();
        // Masses of 1 at x = 0 and 3 at x = 4 give a moment of 12 and a centre at x = 3.
        moment = qzbodymath_Add(moment, qzbodymath_Scale(member.GetPosition(), member.GetMass()));
        positionSum = qzbodymath_Add(positionSum, member.GetPosition());
    }
    m_InverseMass = 1.0 / m_Mass;
    // Without mass the centre is the plain mean of the members (the origin without members), not 0/0.
    if (m_Mass != 0.0)
    {
        m_Position = qzbodymath_Scale(moment, m_InverseMass);
    }
    else
    {
        m_Position = m_MemberCount > 0 ? qzbodymath_Scale(positionSum, 1.0 / m_MemberCount) : qzvector3d{};
    }
    m_Orientation = {};
    m_Axes = qzmatrix3d{};
    m_Inertia = {{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}};
    for (int32_t i = 0; i < m_MemberCount; ++i)
    {
        rigidbody& member = *m_Members[i];
        // This is a difference in world coordinates, but it serves as the offset in the system
        // frame because that frame starts out aligned with the world.
        const qzvector3d d = qzbodymath_Subtract(member.GetPosition(), m_Position);
        m_MemberOffsets[i] = d;
        m_MemberOrientations[i] = BodySystemNormalized(member.GetOrientation());
        // The member's inertia turned into the system frame plus the parallel-axis term m (|d|² E − d dᵀ).
        const qzmatrix3d own = Rotate(member.GetAxes(), member.GetInertia());
        const double m = member.GetMass();
        const double dd[3] = {d.x, d.y, d.z};
        const double squared = qzbodymath_Dot(d, d);
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                // For a mass of 2 at d = (3, 0, 0) the squared distance is 9: the x term is 2 (9 -
                // 9) = 0, the y and z terms are 18.
                const double parallel = m * ((row == column ? squared : 0.0) - dd[row] * dd[column]);
                m_Inertia.m[3 * column + row] += own.m[3 * column + row] + parallel;
            }
        }
        // From here on AddMember refuses this body, in this system and in others.
        member.SetInBodySystem(true);
    }
    // One inversion is enough: the members do not move within the system frame, so the inertia in
    // that frame stays constant.
    m_InverseInertia = qzmatrix3d::GetInverse(m_Inertia);
    m_LinearMomentum = qzbodymath_Scale(m_Velocity, m_Mass);
    m_AngularMomentum = qzbodymath_Multiply(Rotate(m_Axes, m_Inertia), m_AngularVelocity);
}

void bodysystem::DescribeStates(int32_t* kinds)
{
    qzbodymath_DescribeBodyStates(kinds);
}

// Layout of y: position at 0, velocity at 3, quaternion at 6 and its rate at 10. SetStates and
// GetDerivatives rely on the same offsets.
void bodysystem::GetStates(double* y)
{
    qzbodymath_WriteVector(y, m_Position);
    qzbodymath_WriteVector(y + 3, m_Velocity);
    qzbodymath_WriteQuaternion(y + 6, m_Orientation);
    // q̇ = ½ (0, ω) ⊗ q with ω in world coordinates.
    const qzquaterniond rate = qzbodymath_Multiply(
        qzquaterniond{0.0, m_AngularVelocity.x, m_AngularVelocity.y, m_AngularVelocity.z}, m_Orientation);
    // With no rotation yet and an angular velocity of (0, 0, 2) the rate written is (0, 0, 0, 1).
    qzbodymath_WriteQuaternion(y + 10, {0.5 * rate.w, 0.5 * rate.x, 0.5 * rate.y, 0.5 * rate.z});
}

void bodysystem::SetStates(double, const double* y)
{
    m_Position = {y[0], y[1], y[2]};
    m_Velocity = {y[3], y[4], y[5]};
    // As a free rigid body does: the axes from a normalised copy, ω from the quaternion as stored, so that a
    // system and a single body of its mass and inertia move alike.
    const qzquaterniond q = {y[6], y[7], y[8], y[9]};
    m_Orientation = BodySystemNormalized(q);
    const double* r = y + 10;
    // This is the vector part of 2 q̇ ⊗ q*, which undoes the rate written by GetStates: q = (1, 0,
    // 0, 0) with rate (0, 0, 0, 1) gives back (0, 0, 2).
    m_AngularVelocity = {2.0 * (q.w * r[1] - q.x * r[0] + q.y * r[3] - q.z * r[2]),
                         2.0 * (q.w * r[2] - q.y * r[0] + q.z * r[1] - q.x * r[3]),
                         2.0 * (q.w * r[3] - q.z * r[0] + q.x * r[2] - q.y * r[1])};
    m_Axes = qzmatrix3d::FromQuaternion(m_Orientation);
    // The inertia is turned into world axes for the new pose, so m_Axes must be updated first.
    // GetDerivatives uses this momentum for the gyroscopic term.
    m_AngularMomentum = qzbodymath_Multiply(Rotate(m_Axes, m_Inertia), m_AngularVelocity);
    m_LinearMomentum = qzbodymath_Scale(m_Velocity, m_Mass);
    // The members' weights act here once, at the system's centre of mass.
    const qzvector3d up = GetAirData() != nullptr ? GetAirData()->GetAxisZ() : qzvector3d{0.0, 0.0, 1.0};
    // An assignment, not a sum: it drops the forces gathered in the previous evaluation.
    m_Force = qzbodymath_Scale(up, -rigidbody::kGravity * m_Mass);
    m_Torque = {};
    for (int32_t i = 0; i < m_MemberCount; ++i)
    {
        rigidbody& member = *m_Members[i];
        const qzvector3d offset = qzbodymath_Multiply(m_Axes, m_MemberOffsets[i]);
        // The offset is in world axes here, so a member gets the velocity of its own centre, v + ω
        // × offset, and its orientation is its fixed turn followed by the system's.
        member.SetMotion(qzbodymath_Add(m_Position, offset),
                         qzbodymath_Add(m_Velocity, qzbodymath_Cross(m_AngularVelocity, offset)),
                         qzbodymath_Multiply(m_Orientation, m_MemberOrientations[i]), m_AngularVelocity);
        // The accumulators start empty so that GetDerivatives collects only the pushes of this
        // evaluation.
        member.ClearAccumulators();
    }
}

void bodysystem::GetDerivatives(double, const double* y, double* dy)
{
    for (int32_t i = 0; i < m_MemberCount; ++i)
    {
        const rigidbody& member = *m_Members[i];
        const qzvector3d offset = qzbodymath_Multiply(m_Axes, m_MemberOffsets[i]);
        m_Force = qzbodymath_Add(m_Force, member.GetForce());
        // A force acting away from the common centre also turns the system: (0, 0, 5) at offset
        // (1, 0, 0) adds a torque of (0, -5, 0).
        m_Torque =
            qzbodymath_Add(m_Torque, qzbodymath_Add(qzbodymath_Cross(offset, member.GetForce()), member.GetTorque()));
    }
    // Euler's equation in world coordinates, as for a free body.
    const qzvector3d torque = qzbodymath_Subtract(m_Torque, qzbodymath_Cross(m_AngularVelocity, m_AngularMomentum));
    // The inverse inertia holds in the system frame, so the torque is turned into that frame,
    // multiplied, and the result turned back to the world.
    const qzvector3d alpha = qzbodymath_Multiply(
        m_Axes, qzbodymath_Multiply(m_InverseInertia, qzbodymath_MultiplyTransposed(m_Axes, torque)));
    qzbodymath_WriteVector(dy, m_Velocity);
    qzbodymath_WriteVector(dy + 3, qzbodymath_Scale(m_Force, m_InverseMass));
    // The quaternion's rate is itself a state, so its derivative is copied straight from y.
    std::copy(y + 10, y + 14, dy + 6);
    const double omegaSquared = qzbodymath_Dot(m_AngularVelocity, m_AngularVelocity);
    // Differentiating q̇ = ½ ω ⊗ q gives q̈ = ½ α ⊗ q - ¼ |ω|² q; the second part sits in the
    // scalar -½ |ω|², halved again on writing.
    const qzquaterniond second =
        qzbodymath_Multiply(qzquaterniond{-0.5 * omegaSquared, alpha.x, alpha.y, alpha.z}, m_Orientation);
    qzbodymath_WriteQuaternion(dy + 10, {0.5 * second.w, 0.5 * second.x, 0.5 * second.y, 0.5 * second.z});
}

void bodysystem::EndStep()
{
    // Changes only the stored orientation, which the next GetStates writes out together with a
    // rate derived from it.
    m_Orientation.Normalize();
}

void bodysystem::Place(const qzvector3d& translation, const qzmatrix3d& rotation)
{
    // The rotation multiplies from the left, so it turns the system about world axes, not its own.
    m_Axes = qzbodymath_Multiply(rotation, qzmatrix3d::FromQuaternion(m_Orientation));
    m_Orientation = BodySystemNormalized(qzquaterniond::FromMatrix3d(m_Axes));
    // Turned about the world origin first, then moved: (1, 0, 0) with a quarter turn about z and a
    // translation of (0, 0, 2) ends at (0, 1, 2).
    m_Position = qzbodymath_Add(qzbodymath_Multiply(rotation, m_Position), translation);
}

// The momenta are not touched here; they follow in the next Initialise or SetStates.
void bodysystem::SetVelocity(const qzvector3d& linear, const qzvector3d& angular)
{
    m_Velocity = linear;
    m_AngularVelocity = angular;
}

void bodysystem::WriteMessages(qzmessagepump& pump)
{
    for (int32_t i = 0; i < m_MemberCount; ++i)
    {
        m_Members[i]->WriteMessages(pump);
    }
}

void bodysystem::AccumulateSummary(qzmodel_summary& summary)
{
    AddToMassTotals(summary.totalMass, summary.moment);
}

// Asks the members instead of adding m_Mass and m_Position, so it does not depend on the combined
// values from Initialise.
void bodysystem::AddToMassTotals(double& mass, qzvector3d& moment) const
{
    for (int32_t i = 0; i < m_MemberCount; ++i)
    {
        m_Members[i]->AddToMassTotals(mass, moment);
    }
}
