/*
 * Simulates a tree of rigid bodies in joint coordinates: each joint has one position and one
 * speed, and only the root carries free-body states. Create makes the chain, AttachJoint or
 * SetMember with SetJoint fill it, and StartJoints poses it. In each evaluation SetStates moves
 * the bodies and restarts the forces and joint torques, producers add theirs, Compute adds the
 * joint springs, and GetDerivatives solves for the accelerations in time linear in the number of
 * bodies. A parent's index is below its child's, and the passes up and down the tree rely on that
 * order.
 */
#include "physics/bodies/qzmultibody.h"

#include "core/numerics/qzmatrixnd.h"
#include "core/sys/qzsysdebug.h"
#include "physics/aero/aircraft.h"
#include "physics/bodies/jointmulti.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/model/qztype_isa.h"
#include "physics/visual/qzdebugdraw.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr int32_t kKindJoint = 2;

// Negative when the two quaternions lie in opposite halves of the sphere. As q and −q are the same
// attitude, callers then negate one to keep a sequence continuous.
double QuaternionDot(const qzquaterniond& a, const qzquaterniond& b)
{
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

qzquaterniond Negated(const qzquaterniond& q)
{
    return {-q.w, -q.x, -q.y, -q.z};
}

// For a rotation this is also the inverse. Storage is by columns, so entry 1 of the result (row 1,
// column 0) comes from entry 3 of the input (row 0, column 1).
qzmatrix3d Transposed(const qzmatrix3d& a)
{
    qzmatrix3d t;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            t.m[3 * column + row] = a.m[3 * row + column];
        }
    }
    return t;
}

// [x]× M: the cross product of x with each column of M.
qzmatrix3d CrossMatrix(const qzvector3d& x, const qzmatrix3d& m)
{
    qzmatrix3d r;
    for (int column = 0; column < 3; ++column)
    {
        qzbodymath_WriteVector(r.m + 3 * column, qzbodymath_Cross(x, qzbodymath_Column(m, column)));
    }
    return r;
}

// Writes the 3 × 3 block (scaled) into the row-major 6 × 6 matrix at block row br, block column bc.
void PutBlock(double* m6, int br, int bc, const qzmatrix3d& block, double scale = 1.0)
{
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // The target is stored by rows, the block by columns, hence Get. Row 0, column 2 of
            // block (1, 0) lands at (3 + 0) × 6 + 0 + 2 = 20, which is row 3, column 2.
            m6[(3 * br + row) * 6 + 3 * bc + column] = scale * block.Get(row, column);
        }
    }
}

void Get3(const double* v, qzvector3d& out)
{
    out = {v[0], v[1], v[2]};
}

// out = m v for a row-major 6 × 6 m; out must not alias v.
void Multiply6(const double* m, const double* v, double* out)
{
    // Row 0 is written while the later rows still read v[0], which is why the output needs its own
    // storage.
    for (int row = 0; row < 6; ++row)
    {
        const double* r = m + 6 * row;
        out[row] = r[0] * v[0] + r[1] * v[1] + r[2] * v[2] + r[3] * v[3] + r[4] * v[4] + r[5] * v[5];
    }
}

// out = a b for row-major 6 × 6 matrices; out must alias neither.
void Multiply66(const double* a, const double* b, double* out)
{
    for (int row = 0; row < 6; ++row)
    {
        for (int column = 0; column < 6; ++column)
        {
            double sum = 0.0;
            for (int k = 0; k < 6; ++k)
            {
                sum += a[6 * row + k] * b[6 * k + column];
            }
            out[6 * row + column] = sum;
        }
    }
}

// sᵀ f of a motion s (angular; linear) and a force f (force; moment): angular with moment, linear with force.
double Pair(const double* s, const double* f)
{
    return s[0] * f[3] + s[1] * f[4] + s[2] * f[5] + s[3] * f[0] + s[4] * f[1] + s[5] * f[2];
}

// A solid box has Ixx = m (ly² + lz²) / 12, so Iyy + Izz − Ixx = m lx² / 6. Pass the two other
// moments as a and b and the edge's own as c: moments 5, 5 and 2 with mass 12 give √(6 × 8 / 12) =
// 2 m. The mass must be positive.
double InertiaBoxEdge(double a, double b, double c, double mass)
{
    // The edge of the solid box of that inertia; an inertia that no box has draws a flat side, not NaN.
    return std::sqrt(std::max(0.0, 6.0 * (a + b - c) / mass));
}
} // namespace

qzmultibody::qzmultibody(rigidbody* root, int32_t bodyCount)
{
    if (bodyCount < 1 || bodyCount > kMaxBodies)
    {
        qzsysdebug::Debug(true, "qzmultibody", "(a chain holds 1 to %d bodies, not %d)\n", kMaxBodies, bodyCount);
        bodyCount = std::clamp(bodyCount, 1, kMaxBodies);
    }
    m_BodyCount = bodyCount;
    m_Bodies[0] = root;
    if (root != nullptr)
    {
        root->SetInBodySystem(true);
        m_Written[0] = root->GetOrientation();
    }
    // Two words for each body, the root included although it has no joint, then the root's own
    // block. With three bodies the root block starts at word 6.
    SetContinuousStateCount(2 * m_BodyCount + kRootStateCount);
}

qzmultibody::~qzmultibody() = default;

// Refuses a bad count, where the constructor would clamp it, and refuses a root that another body
// system drives. The type is checked before the downcast, since the caller passes the base class.
// Returns null on refusal and also when memory runs out, so callers must test the result.
qzmultibody* qzmultibody::Create(qzuniverse* root, int32_t bodyCount)
{
    rigidbody* body = nullptr;
    if (root != nullptr && qztype_IsA<rigidbody>(&root->GetObjectType()))
    {
        body = static_cast<rigidbody*>(root);
    }
    if (body == nullptr || bodyCount < 1 || bodyCount > kMaxBodies || body->IsInBodySystem())
    {
        qzsysdebug::Debug(true, "qzmultibody", "(no chain of %d bodies rooted at '%s')\n", bodyCount,
                          root != nullptr ? root->GetName() : qzstring());
        return nullptr;
    }
    return new (std::nothrow) qzmultibody(body, bodyCount);
}

// Slots are filled from the root outwards: the parent's slot must already hold a body. The joint
// learns its chain and index before SetUp runs, and SetUp's result becomes the result here.
bool qzmultibody::AttachJoint(int32_t i, int32_t parent, jointmulti* joint)
{
    if (i < 1 || i >= m_BodyCount || parent < 0 || parent >= i || joint == nullptr || m_Bodies[parent] == nullptr)
    {
        qzsysdebug::Debug(true, "qzmultibody", "(chain '%s': no joint %d under body %d)\n", GetName(), i, parent);
        return false;
    }
    rigidbody* parentBody = m_Bodies[parent];
    // The joint may name the parent as either of its two bodies. If it names the parent in neither
    // place the child is null, and if in both it is the parent itself; the test below refuses both
    // cases.
    rigidbody* child = joint->GetBody0() == parentBody
                           ? joint->GetBody1()
                           : (joint->GetBody1() == parentBody ? joint->GetBody0() : nullptr);
    if (child == nullptr || child == parentBody)
    {
        qzsysdebug::Debug(true, "qzmultibody", "(chain '%s': joint '%s' joins no body to body %d)\n", GetName(),
                          joint->GetName(), parent);
        return false;
    }
    if (!SetMember(i, child, joint))
    {
        return false;
    }
    joint->SetChain(this, static_cast<uint32_t>(i));
    return joint->SetUp();
}

// Claims the body for slot i but leaves the joint's type, parent and geometry to SetJoint. Setting
// the same body in the same slot again is accepted, although the body is marked as driven by then.
bool qzmultibody::SetMember(int32_t i, rigidbody* body, jointmulti* joint)
{
    if (i < 1 || i >= m_BodyCount)
    {
        qzsysdebug::Debug(true, "qzmultibody", "(chain '%s' has no body %d)\n", GetName(), i);
        return false;
    }
    // A body that a body system or another chain drives already would be moved twice each evaluation.
    if (body == nullptr || (body->IsInBodySystem() && body != m_Bodies[i]))
    {
        qzsysdebug::Debug(true, "qzmultibody", "(chain '%s': body %d is missing or driven by another system)\n",
                          GetName(), i);
        return false;
    }
    m_Bodies[i] = body;
    m_Joints[i] = joint;
    body->SetInBodySystem(true);
    m_Written[i] = body->GetOrientation();
    return true;
}

bool qzmultibody::SetJoint(int32_t i, int32_t type, int32_t parent, const qzvector3d& axis,
                           const qzvector3d& parentOffset, const qzvector3d& childOffset, double zeroPosition,
                           double initialVelocity, double kp, double kd)
{
    if (i < 1 || i >= m_BodyCount || parent < 0 || parent >= i)
    {
        qzsysdebug::Debug(true, "qzmultibody", "(chain '%s': no joint %d with parent %d)\n", GetName(), i, parent);
        return false;
    }
    m_Types[i] = type;
    m_Parents[i] = parent;
    // Rotations about the axis need a unit vector; a definition's axis need not be one.
    const double length = std::sqrt(qzbodymath_Dot(axis, axis));
    if (length > 0.0 && std::isfinite(length))
    {
        m_Axes[i] = qzbodymath_Scale(axis, 1.0 / length);
    }
    else
    {
        qzsysdebug::Debug(true, "qzmultibody", "(chain '%s': joint %d has no axis; it stays locked)\n", GetName(), i);
        m_Axes[i] = {};
    }
    m_ParentOffsets[i] = parentOffset;
    // The sign is turned so that the stored vector runs from the joint to the child's centre, the
    // direction in which UpdateKinematics adds it.
    m_ChildOffsets[i] = qzbodymath_Scale(childOffset, -1.0);
    m_ZeroPositions[i] = zeroPosition;
    m_InitialVelocities[i] = initialVelocity;
    m_Kp[i] = kp;
    m_Kd[i] = kd;
    // Has to come last, as it reads the type, the axis and the child offset stored above.
    SetMotionSubspace(i);
    return true;
}

// The motion of the child's centre for a joint speed of one, angular part first, in child
// coordinates. A slider gives (0; a), a hinge (a; a × r). With the axis along z and the centre 1 m
// out along x, a hinge gives the linear part (0, 1, 0): 1 rad/s moves the centre at 1 m/s.
void qzmultibody::SetMotionSubspace(int32_t i)
{
    const qzvector3d& a = m_Axes[i];
    double* s = m_Subspaces[i];
    if (m_Types[i] == kSliding)
    {
        qzbodymath_WriteVector(s, {});
        qzbodymath_WriteVector(s + 3, a);
    }
    else
    {
        qzbodymath_WriteVector(s, a);
        qzbodymath_WriteVector(s + 3, qzbodymath_Cross(a, m_ChildOffsets[i]));
    }
}

void qzmultibody::SetFixedRotation(int32_t i, const qzmatrix3d& rotation)
{
    if (i >= 0 && i < kMaxBodies)
    {
        m_FixedRotations[i] = rotation;
    }
}

qzmatrix3d qzmultibody::MakeFixedRotation(const qzmatrix3d& parentAxes, const qzmatrix3d& childAxes)
{
    // Parent coordinates to model coordinates, then model coordinates to the child's.
    return qzbodymath_Multiply(qzmatrix3d::GetInverse(childAxes), parentAxes);
}

// Joint coordinates count from the loaded pose, so they start at zero whatever the spring's zero
// position is; a joint with another zero position starts with its spring loaded. The root must
// already be in place, because UpdateKinematics builds the other bodies from it.
void qzmultibody::StartJoints()
{
    for (int32_t j = 0; j < m_BodyCount; ++j)
    {
        m_Q[j] = 0.0;
        m_QDot[j] = j > 0 ? m_InitialVelocities[j] : 0.0;
        m_QDDot[j] = 0.0;
    }
    UpdateKinematics();
    for (int32_t b = 0; b < m_BodyCount; ++b)
    {
        if (m_Bodies[b] != nullptr)
        {
            m_Written[b] = m_Bodies[b]->GetOrientation();
        }
    }
}

// Walks from the root outwards and derives each body's pose and velocity from its parent's, which
// the index order has already finished. Velocities are kept in each body's own coordinates, where
// GetDerivatives needs them, and turned to world coordinates for the bodies themselves.
void qzmultibody::UpdateKinematics()
{
    rigidbody* root = m_Bodies[0];
    if (root == nullptr)
    {
        return;
    }
    const qzmatrix3d& rootAxes = root->GetAxes();
    m_Velocities[0] = qzbodymath_MultiplyTransposed(rootAxes, root->GetVelocity());
    m_Omega[0] = qzbodymath_MultiplyTransposed(rootAxes, root->GetAngularVelocity());
    // Body axes of every body (columns, world), and its centre; a missing member still carries its subtree.
    qzmatrix3d axes[kMaxBodies];
    qzvector3d positions[kMaxBodies];
    axes[0] = rootAxes;
    positions[0] = root->GetPosition();
    for (int32_t i = 1; i < m_BodyCount; ++i)
    {
        const int32_t p = m_Parents[i];
        const qzvector3d& a = m_Axes[i];
        const bool sliding = m_Types[i] == kSliding;
        qzmatrix3d& e = m_JointRotations[i];
        // A slider keeps the child at its load orientation relative to the parent (the identity when both
        // were loaded alike); taking the identity always would snap a child loaded at another angle. A hinge
        // without an axis is locked: the rotation formula would turn its coordinate into a shrinking matrix.
        const bool turns = !sliding && qzbodymath_Dot(a, a) > 0.0;
        // The matrix takes parent coordinates to child coordinates, the reverse of the child's
        // turn, hence −q. With the child turned by 90° about z, the parent's x direction reads (0,
        // −1, 0) in the child.
        e = turns ? qzbodymath_Multiply(qzmatrix3d::FromAxisAngle(-m_Q[i], a), m_FixedRotations[i])
                  : m_FixedRotations[i];
        axes[i] = qzbodymath_Multiply(axes[p], Transposed(e));
        // From the parent's centre to the child's, in child coordinates. With arms of 1 m along x
        // on both sides of a z hinge at 90°, d = (0, −1, 0) + (1, 0, 0) = (1, −1, 0), which is (1,
        // 1, 0) in the parent's coordinates.
        qzvector3d d = qzbodymath_Add(qzbodymath_Multiply(e, m_ParentOffsets[i]), m_ChildOffsets[i]);
        if (sliding)
        {
            d = qzbodymath_Add(d, qzbodymath_Scale(a, m_Q[i]));
        }
        m_Placements[i] = d;
        positions[i] = qzbodymath_Add(positions[p], qzbodymath_Multiply(axes[i], d));
        // The parent's rotation seen from the child, without the joint's own speed. The term w × d
        // needs it in this form, as the joint's speed enters separately below.
        const qzvector3d w = qzbodymath_Multiply(e, m_Omega[p]);
        const qzvector3d carried = qzbodymath_Multiply(e, m_Velocities[p]);
        if (sliding)
        {
            m_Omega[i] = w;
            m_Velocities[i] =
                qzbodymath_Add(qzbodymath_Add(carried, qzbodymath_Cross(w, d)), qzbodymath_Scale(a, m_QDot[i]));
        }
        else
        {
            m_Omega[i] = qzbodymath_Add(w, qzbodymath_Scale(a, m_QDot[i]));
            // The joint's own turning acts only over the arm from the joint to the child's centre,
            // not over the whole of d. This is the linear part of the motion subspace times the
            // joint speed.
            m_Velocities[i] = qzbodymath_Add(qzbodymath_Add(carried, qzbodymath_Cross(w, d)),
                                             qzbodymath_Scale(qzbodymath_Cross(a, m_ChildOffsets[i]), m_QDot[i]));
        }
        rigidbody* body = m_Bodies[i];
        if (body == nullptr)
        {
            continue;
        }
        // The quaternion keeps the sign of the body's previous one, so that it runs on continuously.
        qzquaterniond orientation = qzquaterniond::FromMatrix3d(axes[i]);
        if (QuaternionDot(orientation, body->GetOrientation()) < 0.0)
        {
            orientation = Negated(orientation);
        }
        body->SetMotion(positions[i], qzbodymath_Multiply(axes[i], m_Velocities[i]), orientation,
                        qzbodymath_Multiply(axes[i], m_Omega[i]));
    }
}

void qzmultibody::DescribeStates(int32_t* kinds)
{
    for (int32_t j = 0; j < 2 * m_BodyCount; ++j)
    {
        // Link 0 makes both joint words follow their own derivatives, so GetDerivatives has to
        // supply the joint speed as the rate of the joint position.
        kinds[j] = kKindJoint << 16;
    }
    int32_t* root = kinds + 2 * m_BodyCount;
    qzbodymath_DescribeBodyStates(root);
}

void qzmultibody::GetStates(double* y)
{
    for (int32_t j = 0; j < m_BodyCount; ++j)
    {
        y[2 * j] = m_Q[j];
        y[2 * j + 1] = m_QDot[j];
    }
    double* r = y + 2 * m_BodyCount;
    // Cleared first so that the early returns below leave defined zeros, not whatever the caller's
    // array held.
    std::fill(r, r + kRootStateCount, 0.0);
    const rigidbody* root = m_Bodies[0];
    if (root == nullptr)
    {
        return;
    }
    qzbodymath_WriteVector(r, root->GetPosition());
    qzbodymath_WriteQuaternion(r + 6, root->GetOrientation());
    // A held root's position and attitude states follow their linked rates whatever the derivatives say, so
    // those rates start at zero, as for a free body that is held.
    if (root->IsHeld())
    {
        return;
    }
    qzbodymath_WriteVector(r + 3, root->GetVelocity());
    const qzvector3d& omega = root->GetAngularVelocity();
    // The attitude's rate is ½ (0, ω) ⊗ q with ω in world coordinates. For q = (1, 0, 0, 0) and ω
    // = (0, 0, 2) it is (0, 0, 0, 1), from which SetStates gets back 2 × 1 = 2 rad/s.
    const qzquaterniond rate =
        qzbodymath_Multiply(qzquaterniond{0.0, omega.x, omega.y, omega.z}, root->GetOrientation());
    qzbodymath_WriteQuaternion(r + 10, {0.5 * rate.w, 0.5 * rate.x, 0.5 * rate.y, 0.5 * rate.z});
}

// Starts an evaluation: joint torques and body forces added earlier are dropped here, so producers
// must run afterwards. The root moves first, because UpdateKinematics places the rest of the chain
// from it.
void qzmultibody::SetStates(double, const double* y)
{
    for (int32_t j = 0; j < m_BodyCount; ++j)
    {
        m_Q[j] = y[2 * j];
        m_QDot[j] = y[2 * j + 1];
        m_Tau[j] = 0.0;
    }
    rigidbody* root = m_Bodies[0];
    if (root == nullptr)
    {
        return;
    }
    const double* r = y + 2 * m_BodyCount;
    const qzquaterniond stored = {r[6], r[7], r[8], r[9]};
    qzquaterniond orientation = stored;
    // A zero quaternion has no direction to normalise and is passed on as it is.
    if (QuaternionDot(stored, stored) > 0.0)
    {
        orientation.Normalize();
    }
    // ω from the quaternion as stored, as a free body takes it, so that a one-body chain moves like one.
    const qzquaterniond& q = stored;
    const double* rate = r + 10;
    // The vector part of 2 q̇ ⊗ q*, the inverse of the rate formula in GetStates.
    const qzvector3d omega = {2.0 * (q.w * rate[1] - q.x * rate[0] + q.y * rate[3] - q.z * rate[2]),
                              2.0 * (q.w * rate[2] - q.y * rate[0] + q.z * rate[1] - q.x * rate[3]),
                              2.0 * (q.w * rate[3] - q.z * rate[0] + q.x * rate[2] - q.y * rate[1])};
    root->SetMotion({r[0], r[1], r[2]}, {r[3], r[4], r[5]}, orientation, omega);
    UpdateKinematics();
    const qzvector3d up = GetAirData() != nullptr ? GetAirData()->GetAxisZ() : qzvector3d{0.0, 0.0, 1.0};
    for (int32_t b = 0; b < m_BodyCount; ++b)
    {
        if (rigidbody* body = m_Bodies[b])
        {
            body->ClearAccumulators();
            body->AddForce(qzbodymath_Scale(up, -rigidbody::kGravity * body->GetMass()));
        }
    }
}

void qzmultibody::Compute(double)
{
    for (int32_t i = 1; i < m_BodyCount; ++i)
    {
        // Subtracts from the torque already collected since SetStates, so it must run once per
        // evaluation. With kp = 100, kd = 5, the joint 0.1 past its zero position and a speed of
        // 1, it adds −(10 + 5) = −15.
        m_Tau[i] -= m_Kp[i] * (m_Q[i] - m_ZeroPositions[i]) + m_Kd[i] * m_QDot[i];
    }
    if (!qzdebugdraw::Get().IsDrawing())
    {
        return;
    }
    const qzdebugdraw_colour blue = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int32_t b = 0; b < m_BodyCount; ++b)
    {
        const rigidbody* body = m_Bodies[b];
        // The box edges divide by the mass, so a massless body is not drawn.
        if (body == nullptr || !(body->GetMass() > 0.0))
        {
            continue;
        }
        const qzmatrix3d& inertia = body->GetInertia();
        // Only the diagonal is read, so the box lies along the body axes even when products of
        // inertia are present.
        const double ixx = inertia.Get(0, 0);
        const double iyy = inertia.Get(1, 1);
        const double izz = inertia.Get(2, 2);
        const double mass = body->GetMass();
        qzdebugdraw_Box(body->GetPosition(), qzbodymath_Scale(body->GetAxisX(), InertiaBoxEdge(iyy, izz, ixx, mass)),
                        qzbodymath_Scale(body->GetAxisY(), InertiaBoxEdge(ixx, izz, iyy, mass)),
                        qzbodymath_Scale(body->GetAxisZ(), InertiaBoxEdge(ixx, iyy, izz, mass)), blue);
    }
}

// Solves the tree by the articulated-body method in five passes and reads the members, not the
// states passed in, so SetStates and the force producers must have run. Motions are stored as
// (angular; linear) and forces as (force; moment), each in its body's coordinates at its centre.
void qzmultibody::GetDerivatives(double, const double*, double* dy)
{
    const int32_t n = m_BodyCount;
    double* rootDerivatives = dy + 2 * n;
    rigidbody* root = m_Bodies[0];
    if (root == nullptr)
    {
        std::fill(dy, dy + 2 * n + kRootStateCount, 0.0);
        return;
    }
    // 1. Each body on its own: the bias force of its applied forces and its spin, and its rigid inertia.
    for (int32_t b = 0; b < n; ++b)
    {
        double* p = m_BiasForces[b];
        double* inertia6 = m_Articulated[b];
        std::fill(inertia6, inertia6 + 36, 0.0);
        const rigidbody* body = m_Bodies[b];
        if (body == nullptr)
        {
            std::fill(p, p + 6, 0.0);
            continue;
        }
        const qzmatrix3d& axes = b == 0 ? root->GetAxes() : body->GetAxes();
        const qzvector3d& omega = m_Omega[b];
        const qzmatrix3d& inertia = body->GetInertia();
        // The bias is the force the body would need for zero acceleration: the applied loads with
        // their sign turned, plus the gyroscopic moment ω × I ω. Linear accelerations here are the
        // true ones of the centre, so no m ω × v term appears.
        qzbodymath_WriteVector(p, qzbodymath_Scale(qzbodymath_MultiplyTransposed(axes, body->GetForce()), -1.0));
        qzbodymath_WriteVector(p + 3, qzbodymath_Subtract(qzbodymath_Cross(omega, qzbodymath_Multiply(inertia, omega)),
                                                          qzbodymath_MultiplyTransposed(axes, body->GetTorque())));
        for (int k = 0; k < 3; ++k)
        {
            // Force rows meet linear columns, so the mass stands off the diagonal at entries 3, 10
            // and 17, and the rotational inertia fills the opposite block.
            inertia6[6 * k + 3 + k] = body->GetMass();
        }
        PutBlock(inertia6, 1, 0, inertia);
    }
    // 2. Velocity-product accelerations and the transforms of each joint.
    for (int32_t i = 1; i < n; ++i)
    {
        const qzmatrix3d& e = m_JointRotations[i];
        const qzvector3d& d = m_Placements[i];
        const qzvector3d& rBar = m_ChildOffsets[i];
        const qzvector3d w = qzbodymath_Multiply(e, m_Omega[m_Parents[i]]);
        const qzvector3d g = qzbodymath_Scale(m_Axes[i], m_QDot[i]);
        const qzvector3d centripetal = qzbodymath_Cross(w, qzbodymath_Cross(w, d));
        // The acceleration the child has from speeds alone, with the parent and the joint
        // unaccelerated. A z hinge turning at 2 rad/s on a still parent, with its centre 1 m out
        // along x, gives g × (g × r) = (−4, 0, 0), the centripetal 2² × 1 m/s².
        double* c = m_Bias[i];
        if (m_Types[i] == kSliding)
        {
            qzbodymath_WriteVector(c, {});
            qzbodymath_WriteVector(c + 3, qzbodymath_Add(qzbodymath_Scale(qzbodymath_Cross(w, g), 2.0), centripetal));
        }
        else
        {
            const qzvector3d gr = qzbodymath_Cross(g, rBar);
            qzbodymath_WriteVector(c, qzbodymath_Cross(w, g));
            qzbodymath_WriteVector(c + 3, qzbodymath_Add(qzbodymath_Add(qzbodymath_Cross(g, gr),
                                                                        qzbodymath_Scale(qzbodymath_Cross(w, gr), 2.0)),
                                                         centripetal));
        }
        const qzmatrix3d et = Transposed(e);
        const qzvector3d eD = qzbodymath_Multiply(et, d);
        // Takes a motion from parent to child: both parts are rotated, and the linear part gains α
        // × d, written as −d × α. The zero scale blanks its block whatever a default matrix holds.
        double* down = m_Downward[i];
        PutBlock(down, 0, 0, e);
        PutBlock(down, 0, 1, qzmatrix3d{}, 0.0);
        PutBlock(down, 1, 0, CrossMatrix(d, e), -1.0);
        PutBlock(down, 1, 1, e);
        // Takes a force from child to parent: both parts are rotated back, and the moment gains
        // the lever arm d × force.
        double* up = m_Upward[i];
        PutBlock(up, 0, 0, et);
        PutBlock(up, 0, 1, qzmatrix3d{}, 0.0);
        PutBlock(up, 1, 0, CrossMatrix(eD, et));
        PutBlock(up, 1, 1, et);
    }
    // 3. Articulated inertias and bias forces from the leaves to the root.
    for (int32_t i = n - 1; i >= 1; --i)
    {
        const int32_t p = m_Parents[i];
        const double* s = m_Subspaces[i];
        const double* inertia6 = m_Articulated[i];
        double* u = m_IS[i];
        Multiply6(inertia6, s, u);
        const double dValue = Pair(s, u);
        double ic[6];
        Multiply6(inertia6, m_Bias[i], ic);
        double carried[6];
        for (int k = 0; k < 6; ++k)
        {
            carried[k] = m_BiasForces[i][k] + ic[k];
        }
        double reduced[36];
        // Works on a copy because the fifth pass still needs the unreduced inertia.
        std::copy(inertia6, inertia6 + 36, reduced);
        // A joint that cannot move (no inertia about its axis, or no axis) passes its body on rigidly: the
        // division by sᵀ I s would give NaN accelerations to the whole chain.
        if (dValue > 0.0 && std::isfinite(dValue))
        {
            m_D[i] = dValue;
            m_U[i] = m_Tau[i] - Pair(s, carried);
            // U Uᵀ / D as a map of motions: a motion pairs with U (angular with moment, linear with force).
            const double uDual[6] = {u[3], u[4], u[5], u[0], u[1], u[2]};
            for (int row = 0; row < 6; ++row)
            {
                for (int column = 0; column < 6; ++column)
                {
                    // Takes away the inertia that the free joint does not pass on. For a 2 kg body
                    // on an x slider, U and D are both 2, so the parent feels 2 − 2 × 2 / 2 = 0 kg
                    // along x and the full 2 kg across it.
                    reduced[6 * row + column] -= u[row] * uDual[column] / dValue;
                }
            }
            for (int k = 0; k < 6; ++k)
            {
                // The joint's unbalanced torque accelerates the child, and this is the share of
                // that reaction which the parent feels.
                carried[k] += u[k] * m_U[i] / dValue;
            }
        }
        else
        {
            if (!m_SingularJointLogged)
            {
                qzsysdebug::Debug(true, "qzmultibody",
                                  "(chain '%s': joint %d has no inertia about its axis; it is held locked)\n",
                                  GetName(), i);
                m_SingularJointLogged = true;
            }
            // Zero marks the joint as locked for the fifth pass, which then gives it no
            // acceleration.
            m_D[i] = 0.0;
            m_U[i] = 0.0;
        }
        double temp[36];
        double transformed[36];
        // Read from the right: the parent's motion goes down to the child, the reduced inertia
        // makes a force of it, and that force comes back up. The result is added, as a parent can
        // have several children.
        Multiply66(m_Upward[i], reduced, temp);
        Multiply66(temp, m_Downward[i], transformed);
        double* parentInertia = m_Articulated[p];
        for (int k = 0; k < 36; ++k)
        {
            parentInertia[k] += transformed[k];
        }
        double force[6];
        Multiply6(m_Upward[i], carried, force);
        for (int k = 0; k < 6; ++k)
        {
            m_BiasForces[p][k] += force[k];
        }
    }
    // 4. The root: I₀ A₀ = −p₀.
    double* a0 = m_SpatialAccelerations[0];
    double lu[36];
    std::copy(m_Articulated[0], m_Articulated[0] + 36, lu);
    int index[6] = {};
    double parity = 1.0;
    for (int k = 0; k < 6; ++k)
    {
        a0[k] = -m_BiasForces[0][k];
    }
    // A held root is a fixed base: its joints move under gravity and their springs as on a stand. Solving for
    // the free root instead would let the whole chain fall in the joints' frame and hanging parts float.
    const bool held = root->IsHeld();
    // A held root skips the factorisation, so a singular matrix is not reported for it.
    bool solved = held || qzmatrixnd_DecomposeLU(lu, 6, index, &parity);
    if (held)
    {
        std::fill(a0, a0 + 6, 0.0);
    }
    else if (solved)
    {
        qzmatrixnd_SolveLU(lu, 6, index, a0);
        // A nearly singular matrix can pass the factorisation and still give infinite or NaN
        // results, so the solution is tested as well.
        solved = std::all_of(a0, a0 + 6, [](double v) { return std::isfinite(v); });
    }
    if (!solved)
    {
        // A chain without mass or inertia has no acceleration to give; it coasts rather than turning NaN.
        if (!m_SingularRootLogged)
        {
            qzsysdebug::Debug(true, "qzmultibody", "(chain '%s': the root's articulated inertia is singular)\n",
                              GetName());
            m_SingularRootLogged = true;
        }
        std::fill(a0, a0 + 6, 0.0);
    }
    // 5. Joint accelerations from the root to the leaves.
    m_QDDot[0] = 0.0;
    for (int32_t i = 1; i < n; ++i)
    {
        double carried[6];
        Multiply6(m_Downward[i], m_SpatialAccelerations[m_Parents[i]], carried);
        double qdd = 0.0;
        if (m_D[i] > 0.0)
        {
            double ia[6];
            Multiply6(m_Articulated[i], carried, ia);
            // The bias acceleration is already inside m_U from the third pass. The carried motion
            // therefore goes in without it, or it would count twice; the sum below adds it for the
            // children.
            qdd = (m_U[i] - Pair(m_Subspaces[i], ia)) / m_D[i];
        }
        m_QDDot[i] = qdd;
        double* a = m_SpatialAccelerations[i];
        for (int k = 0; k < 6; ++k)
        {
            a[k] = carried[k] + m_Bias[i][k] + m_Subspaces[i][k] * qdd;
        }
    }
    for (int32_t j = 0; j < n; ++j)
    {
        dy[2 * j] = m_QDot[j];
        dy[2 * j + 1] = m_QDDot[j];
    }
    if (held)
    {
        // The rates of position and attitude are zeroed along with the accelerations, and the
        // recorded peak stays as it was.
        std::fill(rootDerivatives, rootDerivatives + kRootStateCount, 0.0);
        m_RootAcceleration = {};
        root->SetAcceleration(m_RootAcceleration);
        return;
    }
    const qzmatrix3d& axes = root->GetAxes();
    qzvector3d alphaBody;
    qzvector3d accelerationBody;
    // The solution comes angular part first and in root coordinates, while the root's states are
    // in world coordinates.
    Get3(a0, alphaBody);
    Get3(a0 + 3, accelerationBody);
    const qzvector3d alpha = qzbodymath_Multiply(axes, alphaBody);
    m_RootAcceleration = qzbodymath_Multiply(axes, accelerationBody);
    m_PeakAccelerationSquared =
        std::max(m_PeakAccelerationSquared, qzbodymath_Dot(m_RootAcceleration, m_RootAcceleration));
    root->SetAcceleration(m_RootAcceleration);
    const qzvector3d& omega = root->GetAngularVelocity();
    const qzquaterniond& q = root->GetOrientation();
    qzbodymath_WriteVector(rootDerivatives, root->GetVelocity());
    qzbodymath_WriteVector(rootDerivatives + 3, m_RootAcceleration);
    const qzquaterniond rate = qzbodymath_Multiply(qzquaterniond{0.0, omega.x, omega.y, omega.z}, q);
    qzbodymath_WriteQuaternion(rootDerivatives + 6, {0.5 * rate.w, 0.5 * rate.x, 0.5 * rate.y, 0.5 * rate.z});
    const double omegaSquared = qzbodymath_Dot(omega, omega);
    // Differentiating ½ ω ⊗ q again gives ½ (−½ |ω|², α) ⊗ q, as ω ⊗ ω = −|ω|². At q = (1, 0, 0,
    // 0), ω = (0, 0, 2) and α = 0 the scalar part is ½ × −2 = −1. Without this term a steady spin
    // would not keep the quaternion at unit length.
    const qzquaterniond second = qzbodymath_Multiply(qzquaterniond{-0.5 * omegaSquared, alpha.x, alpha.y, alpha.z}, q);
    qzbodymath_WriteQuaternion(rootDerivatives + 10, {0.5 * second.w, 0.5 * second.x, 0.5 * second.y, 0.5 * second.z});
}

void qzmultibody::EndStep()
{
    if (m_Bodies[0] != nullptr)
    {
        m_Bodies[0]->EndStep();
    }
}

// UpdateKinematics picks each quaternion's sign against the last evaluation; here it is picked
// again against the last one written, so that successive messages do not jump between q and −q.
// The root is left out because its quaternion is itself an integrated state.
void qzmultibody::WriteMessages(qzmessagepump& pump)
{
    for (int32_t i = 1; i < m_BodyCount; ++i)
    {
        rigidbody* body = m_Bodies[i];
        if (body == nullptr)
        {
            continue;
        }
        qzquaterniond orientation = qzquaterniond::FromMatrix3d(body->GetAxes());
        if (QuaternionDot(orientation, m_Written[i]) < 0.0)
        {
            orientation = Negated(orientation);
        }
        m_Written[i] = orientation;
        body->SetMotion(body->GetPosition(), body->GetVelocity(), orientation, body->GetAngularVelocity());
    }
    for (int32_t b = 0; b < m_BodyCount; ++b)
    {
        if (m_Bodies[b] != nullptr)
        {
            m_Bodies[b]->WriteMessages(pump);
        }
    }
}

void qzmultibody::AccumulateSummary(qzmodel_summary& summary)
{
    AddToMassTotals(summary.totalMass, summary.moment);
}

// Counts the root as well as the jointed bodies, and an empty slot adds nothing.
void qzmultibody::AddToMassTotals(double& mass, qzvector3d& moment) const
{
    for (int32_t b = 0; b < m_BodyCount; ++b)
    {
        if (m_Bodies[b] != nullptr)
        {
            m_Bodies[b]->AddToMassTotals(mass, moment);
        }
    }
}
