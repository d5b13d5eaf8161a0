/*
 * Turns a joint given in model coordinates into the body-frame data its chain works with. The
 * chain builder places the joint through SetChain, and SetUp then finds child and parent, derives
 * offsets and axis from the load poses and passes them on together with spring, damper and start
 * values. Setters and ApplyScale change only the joint's own members, so the chain gets new values
 * at the next SetUp.
 */
#include "physics/bodies/jointmulti.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/qzmultibody.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

#include <cmath>

void jointmulti::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Axis", &jointmulti::m_Axis));
    type.AddMember(qzmember_Declare("Kp", &jointmulti::m_Kp));
    type.AddMember(qzmember_Declare("Kd", &jointmulti::m_Kd));
    type.AddMember(qzmember_DeclareReference("Body0", &jointmulti::m_Body0));
    type.AddMember(qzmember_DeclareReference("Body1", &jointmulti::m_Body1));
    type.AddMember(qzmember_Declare("Position", &jointmulti::m_Position));
    type.AddMember(qzmember_Declare("Type", &jointmulti::m_Type));
    type.AddMember(qzmember_Declare("ZeroPosition", &jointmulti::m_ZeroPosition));
    type.AddMember(qzmember_Declare("InitialVelocity", &jointmulti::m_InitialVelocity));
}

QZ_REGISTER_TYPE(jointmulti);

jointmulti::jointmulti() = default;

// With force growing as massFactor·s³ and time as √s, stiffness per metre grows as s² and per
// radian as s⁴, and damping takes a further √s. For s = 4 and massFactor 1 a slider's Kp grows 16
// times and its Kd 32 times, a hinge's 256 and 512 times.
void jointmulti::ApplyScale(double lengthFactor, double massFactor)
{
    const double s = lengthFactor;
    m_Position = qzbodymath_Scale(m_Position, s);
    // A slider's spring and damper are translational, a hinge's rotational; the coordinates keep their units
    // as given (ZeroPosition and InitialVelocity are not scaled).
    const double springFactor = m_Type == kSliding ? massFactor * s * s : massFactor * s * s * s * s;
    m_Kp *= springFactor;
    m_Kd *= springFactor * std::sqrt(s);
}

void jointmulti::PropertiesChanged()
{
    // A joint without a chain is passed over quietly here, where SetUp would log an error.
    if (m_Chain != nullptr)
    {
        SetUp();
    }
}

void jointmulti::SetChain(qzmultibody* chain, uint32_t index)
{
    m_Chain = chain;
    m_ChainIndex = index;
}

void jointmulti::SetBodies(rigidbody* body0, rigidbody* body1)
{
    m_Body0 = body0;
    m_Body1 = body1;
}

bool jointmulti::SetUp()
{
    // The null test must come first because the range test reads the chain. Index 0 is refused
    // since the chain's first body has no earlier body to hang from.
    if (m_Chain == nullptr || m_ChainIndex == 0 || m_ChainIndex >= static_cast<uint32_t>(m_Chain->GetBodyCount()))
    {
        qzsysdebug::Debug(true, "jointmulti", "(joint '%s' is not placed in a chain)\n", GetName());
        return false;
    }
    if (m_Body0 == nullptr || m_Body1 == nullptr)
    {
        qzsysdebug::Debug(true, "jointmulti", "(joint '%s' has no body)\n", GetName());
        return false;
    }
    const int32_t index = static_cast<int32_t>(m_ChainIndex);
    rigidbody* child = m_Chain->GetBody(index);
    // Either body may be the child: with chain A, B, C, index 2, Body0 = C and Body1 = A, the
    // child is C and the parent A, at index 0. If the child is neither body, parent stays null,
    // the search is skipped and the error below follows.
    rigidbody* parent = child == m_Body1 ? m_Body0 : (child == m_Body0 ? m_Body1 : nullptr);
    int32_t parentIndex = -1;
    for (int32_t b = 0; b < index && parent != nullptr; ++b)
    {
        if (m_Chain->GetBody(b) == parent)
        {
            parentIndex = b;
            break;
        }
    }
    if (parentIndex < 0)
    {
        qzsysdebug::Debug(true, "jointmulti", "(joint '%s' does not join chain body %d to a body before it)\n",
                          GetName(), index);
        return false;
    }
    // The inverses rather than transposes, so that a load orientation that is not quite orthonormal still
    // maps model coordinates into the body's.
    const qzmatrix3d parentInverse = qzmatrix3d::GetInverse(parent->GetB0());
    const qzmatrix3d childInverse = qzmatrix3d::GetInverse(child->GetB0());
    // Offsets are points, so the body's R0 is subtracted before turning; the axis is a direction
    // and is only turned.
    m_ParentOffset = qzbodymath_Multiply(parentInverse, qzbodymath_Subtract(m_Position, parent->GetR0()));
    m_ChildOffset = qzbodymath_Multiply(childInverse, qzbodymath_Subtract(m_Position, child->GetR0()));
    m_ChildAxis = qzbodymath_Multiply(childInverse, m_Axis);
    if (!m_Chain->SetJoint(index, m_Type, parentIndex, m_ChildAxis, m_ParentOffset, m_ChildOffset, m_ZeroPosition,
                           m_InitialVelocity, m_Kp, m_Kd))
    {
        return false;
    }
    // Reached only once the chain has accepted the joint; after a refusal the offsets and axis
    // above are already overwritten.
    m_Chain->SetFixedRotation(index, qzmultibody::MakeFixedRotation(parent->GetB0(), child->GetB0()));
    return true;
}
