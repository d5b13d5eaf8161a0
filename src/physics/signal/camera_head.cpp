/*
 * Carries a viewpoint on a small separate body sprung to a parent body, so that the view lags the
 * parent's motion. Initialise converts the viewing axes and the rest point to the parent's frame,
 * and CreateDependent builds the head from the model-frame values. Each Compute turns the stored
 * vectors into world axes and loads the head with spring and damper forces. The head's B0 and the
 * stored axes must come from the same orthonormal set, or the turning spring would twist the head
 * from the start.
 */
#include "physics/signal/camera_head.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/signal/camera.h"
#include "physics/signal/qzinstrument.h"

void camera_head::DeclareMembers(qztype& type)
{
    type.SetCategory(0);
    type.AddMember(qzmember_Declare("Kf", &camera_head::m_Kf));
    type.AddMember(qzmember_Declare("Df", &camera_head::m_Df));
    type.AddMember(qzmember_Declare("Kt", &camera_head::m_Kt));
    type.AddMember(qzmember_Declare("Dt", &camera_head::m_Dt));
    type.AddMember(qzmember_DeclareReference("Body", &camera_head::m_Body));
    type.AddMember(qzmember_Declare("R0", &camera_head::m_R0, 0x14));
    // Three keys for the one viewing axis: whichever the definition sets last gives it.
    type.AddMember(qzmember_Declare("X0", &camera_head::m_X, 4));
    type.AddMember(qzmember_Declare("Y0", &camera_head::m_X, 4));
    type.AddMember(qzmember_Declare("Z0", &camera_head::m_X, 4));
    type.AddMember(qzmember_Declare("ID", &camera_head::m_ID));
    type.AddMember(qzmember_Declare("InCockpit", &camera_head::m_InCockpit));
    type.AddMember(qzmember_Declare("Description", &camera_head::m_Description));
    type.AddMember(qzmember_DeclareOutput<qzvector3d>(
        "Output", [](const void* object) { return static_cast<const camera_head*>(object)->GetOutput(); },
        qzmemberbase::kFlagOutput));
}

QZ_REGISTER_TYPE(camera_head);

void camera_head::AccumulateSummary(qzmodel_summary& summary)
{
    summary.cameraNames.PushBack(m_Description);
}

qzuniverse* camera_head::CreateDependent()
{
    // A head without a Body would fall through the world forever: none is made.
    if (m_Head != nullptr || m_Body == nullptr)
    {
        return nullptr;
    }
    rigidbody* head = qzmemory_Create<rigidbody>();
    if (head == nullptr)
    {
        // m_Head stays null here, so a later call tries again; until one succeeds Compute applies
        // nothing and GetOutput answers R0.
        qzinstrument_WarnNoDependent(*this, "Head");
        return nullptr;
    }
    head->SetName(GetName().Concat("Head"));
    head->SetR0(m_R0);
    // Columns are the head's axes in model coordinates: at rest it looks where the camera looks.
    qzmatrix3d b0;
    const qzvector3d* axes[3] = {&m_X, &m_Y, &m_Z};
    for (int i = 0; i < 3; ++i)
    {
        // Each pass fills one column, three consecutive elements: an X axis of (0, 1, 0) gives
        // m[0..2] = 0, 1, 0.
        b0.m[3 * i] = axes[i]->x;
        b0.m[3 * i + 1] = axes[i]->y;
        b0.m[3 * i + 2] = axes[i]->z;
    }
    head->SetB0(b0);
    head->SetMass(kHeadMass);
    m_Head = head;
    return head;
}

// m_Position is derived from R0 in Initialise, so the scale reaches the mount only when it is
// applied before that.
void camera_head::ApplyScale(double lengthFactor, double)
{
    // The springs, the dampers and the head's mass keep their values: a larger model sways its head alike.
    m_R0 = qzbodymath_Scale(m_R0, lengthFactor);
}

void camera_head::Initialise()
{
    if (!camera_MakeAxes(m_X, m_Y, m_Z))
    {
        camera_WarnAxis(*this);
    }
    if (m_Body == nullptr)
    {
        qzinstrument_WarnNoBody(*this, "it makes no head");
        return;
    }
    // Directions are only rotated, while the mount below is a point and is also shifted to the
    // body's reference point.
    m_BodyAxes[0] = m_Body->ModelToBodyVector(m_X);
    m_BodyAxes[1] = m_Body->ModelToBodyVector(m_Y);
    m_BodyAxes[2] = m_Body->ModelToBodyVector(m_Z);
    m_Position = m_Body->ModelToBody(m_R0);
}

void camera_head::Compute(double)
{
    if (m_Body == nullptr || m_Head == nullptr)
    {
        return;
    }
    const rigidbody& b = *m_Body;
    rigidbody& h = *m_Head;
    const qzvector3d offsetB = b.BodyToWorldVector(m_Position);
    const qzvector3d offsetH = h.BodyToWorldVector(m_Attachment);
    const qzvector3d delta =
        qzbodymath_Subtract(qzbodymath_Add(h.GetPosition(), offsetH), qzbodymath_Add(b.GetPosition(), offsetB));
    const qzvector3d deltaVelocity = qzbodymath_Subtract(h.GetPointVelocity(offsetH), b.GetPointVelocity(offsetB));
    // Stretch and its rate resolved along the body's camera axes; the turning spring pulls each head axis onto
    // its target axis.
    qzvector3d force;
    qzvector3d twist;
    for (int i = 0; i < 3; ++i)
    {
        const qzvector3d target = b.BodyToWorldVector(m_BodyAxes[i]);
        const qzvector3d axis = h.BodyToWorldVector(m_HeadAxes[i]);
        // The targets are orthonormal, so the three pulls add up to −(Kf·delta +
        // Df·deltaVelocity): 1 mm of stretch with no relative motion gives 10 · 0.001 = 0.01 N
        // with the default Kf.
        const double pull = m_Kf * qzbodymath_Dot(target, delta) + m_Df * qzbodymath_Dot(target, deltaVelocity);
        force = qzbodymath_Subtract(force, qzbodymath_Scale(target, pull));
        // Each product has the length of the sine of the angle between the two axes. A head turned
        // by θ about one camera axis gets it from the other two, 2·Kt·sin θ in all: 0.1 rad gives
        // about 0.004 N·m with the default Kt.
        twist = qzbodymath_Add(twist, qzbodymath_Cross(axis, target));
    }
    // Damping acts on the relative spin, so a head turning along with its body is not braked.
    const qzvector3d spin = qzbodymath_Subtract(h.GetAngularVelocity(), b.GetAngularVelocity());
    qzvector3d torque = qzbodymath_Cross(offsetH, force);
    torque = qzbodymath_Add(torque, qzbodymath_Scale(twist, m_Kt));
    torque = qzbodymath_Subtract(torque, qzbodymath_Scale(spin, m_Dt));
    h.AddForce(force);
    h.AddTorque(torque);
}

qzvector3d camera_head::GetOutput() const
{
    if (m_Body == nullptr || m_Head == nullptr)
    {
        return m_R0;
    }
    const qzvector3d delta = qzbodymath_Subtract(m_Head->GetPosition(), m_Body->GetPosition());
    return qzbodymath_Add(m_Body->WorldToBodyVector(delta), m_Body->GetR0());
}
