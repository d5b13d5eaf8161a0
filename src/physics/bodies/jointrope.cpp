/*
 * Pulls two bodies together while the distance between their attachment points exceeds the rope's
 * current length. Initialise stores each end in its body's coordinates, and Compute carries those
 * ends along with the bodies, measures the gap and its rate of change and applies equal and
 * opposite forces. A slack rope leaves the stored force at zero.
 */
#include "physics/bodies/jointrope.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

#include <cmath>

void jointrope::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("R0", &jointrope::m_R0));
    type.AddMember(qzmember_Declare("R1", &jointrope::m_R1));
    type.AddMember(qzmember_Declare("K", &jointrope::m_K));
    type.AddMember(qzmember_Declare("D", &jointrope::m_D));
    type.AddMember(qzmember_Declare("Length", &jointrope::m_Length));
    type.AddMember(qzmember_Declare("LengthChange", &jointrope::m_LengthChange));
    type.AddMember(qzmember_DeclareReference("Body0", &jointrope::m_Body0));
    type.AddMember(qzmember_DeclareReference("Body1", &jointrope::m_Body1));
    type.AddMember(qzmember_Declare("Control", &jointrope::m_Control, qzmemberbase::kFlagInputLink));
}

QZ_REGISTER_TYPE(jointrope);

void jointrope::Initialise()
{
    m_Force = {};
    if (m_Body0 == nullptr || m_Body1 == nullptr)
    {
        qzsysdebug::Debug(false, "jointrope", "WARNING: jointrope '%s' lacks Body0 or Body1; it applies nothing\n",
                          GetName());
        return;
    }
    // Only the rotation is undone by WorldToBodyVector, so the body's position has to be
    // subtracted first.
    m_Point0 = m_Body0->WorldToBodyVector(qzbodymath_Subtract(m_R0, m_Body0->GetPosition()));
    m_Point1 = m_Body1->WorldToBodyVector(qzbodymath_Subtract(m_R1, m_Body1->GetPosition()));
}

void jointrope::Compute(double)
{
    m_Force = {};
    if (m_Body0 == nullptr || m_Body1 == nullptr)
    {
        return;
    }
    rigidbody& body0 = *m_Body0;
    rigidbody& body1 = *m_Body1;
    const qzvector3d r0 = body0.BodyToWorldVector(m_Point0);
    const qzvector3d r1 = body1.BodyToWorldVector(m_Point1);
    const qzvector3d d =
        qzbodymath_Subtract(qzbodymath_Add(body1.GetPosition(), r1), qzbodymath_Add(body0.GetPosition(), r0));
    const double length = std::sqrt(qzbodymath_Dot(d, d));
    // With Length 10, LengthChange -4 and control 0.5 the rope is 8 m long.
    const double rope = m_Length + m_Control.Get() * m_LengthChange;
    // Written as negated comparisons so that a NaN length also ends here, before the division by
    // length.
    if (!(length > kMinLength) || !(length > rope))
    {
        return;
    }
    const qzvector3d unit = qzbodymath_Scale(d, 1.0 / length);
    const qzvector3d relative = qzbodymath_Subtract(body1.GetPointVelocity(r1), body0.GetPointVelocity(r0));
    // The unit vector points from Body0 to Body1, so a stretched rope gives a negative spring term
    // that draws Body1 back: rope 8, length 8.5 and K 1000 give -500 N along it. The damper also
    // resists sideways motion of the ends, so the force need not lie along the rope.
    m_Force = qzbodymath_Subtract(qzbodymath_Scale(unit, m_K * (rope - length)), qzbodymath_Scale(relative, m_D));
    body1.AddForceAtPoint(m_Force, r1);
    body0.AddForceAtPoint(qzbodymath_Scale(m_Force, -1.0), r0);
}

// Initialise derives the body-frame ends from R0 and R1, so scaling takes effect on them only when
// it runs afterwards. For s = 4 and massFactor 1, K grows 16 times and D 32 times.
void jointrope::ApplyScale(double lengthFactor, double massFactor)
{
    const double s = lengthFactor;
    const double k = massFactor;
    m_R0 = qzbodymath_Scale(m_R0, s);
    m_R1 = qzbodymath_Scale(m_R1, s);
    m_K *= k * s * s;
    m_D *= k * s * s * std::sqrt(s);
}
