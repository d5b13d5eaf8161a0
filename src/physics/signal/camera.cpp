#include "physics/signal/camera.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/signal/qzinstrument.h"
#include "physics/signal/telemetry.h"

#include <cmath>

namespace
{
// Below this |z × x| the viewing axis counts as parallel to z.
constexpr double kParallel = 1e-9;

void AppendVector(qzmessagepump& pump, const qzvector3d& v)
{
    pump.AppendDouble(v.x);
    pump.AppendDouble(v.y);
    pump.AppendDouble(v.z);
}
} // namespace

bool camera_MakeAxes(qzvector3d& x, qzvector3d& y, qzvector3d& z)
{
    const bool usable = qzinstrument_NormaliseAxis(x, {1.0, 0.0, 0.0});
    y = qzbodymath_Cross(z, x);
    if (!(std::sqrt(qzbodymath_Dot(y, y)) >= kParallel))
    {
        // Straight up or down (or a third axis of no length): the picture's top then points along the model's x.
        y = qzbodymath_Cross(qzvector3d{1.0, 0.0, 0.0}, x);
    }
    qzinstrument_NormaliseAxis(y, {0.0, 1.0, 0.0});
    z = qzbodymath_Cross(x, y);
    qzinstrument_NormaliseAxis(z, {0.0, 0.0, 1.0});
    return usable;
}

void camera_WarnAxis(const qzuniverse& component)
{
    const qzstring_view module = component.GetObjectType().GetName();
    qzsysdebug::Debug(false, module, "WARNING: %s '%s' has a viewing axis of no length; (1, 0, 0) is used\n", module,
                      component.GetName());
}

void camera::DeclareMembers(qztype& type)
{
    type.SetCategory(0);
    type.AddMember(qzmember_DeclareReference("Body", &camera::m_Body));
    type.AddMember(qzmember_Declare("R0", &camera::m_R0, 0x14));
    // Two keys for the one viewing axis: whichever the definition sets last gives it.
    type.AddMember(qzmember_Declare("X0", &camera::m_X, 4));
    type.AddMember(qzmember_Declare("Z0", &camera::m_X, 4));
    type.AddMember(qzmember_Declare("ID", &camera::m_ID));
    type.AddMember(qzmember_Declare("InCockpit", &camera::m_InCockpit));
    type.AddMember(qzmember_Declare("Description", &camera::m_Description));
}

QZ_REGISTER_TYPE(camera);

void camera::AccumulateSummary(qzmodel_summary& summary)
{
    summary.cameraNames.PushBack(GetName());
}

void camera::ApplyScale(double lengthFactor, double)
{
    m_R0 = qzbodymath_Scale(m_R0, lengthFactor);
}

void camera::Initialise()
{
    if (!camera_MakeAxes(m_X, m_Y, m_Z))
    {
        camera_WarnAxis(*this);
    }
    m_Inert = true;
    if (m_Body == nullptr)
    {
        qzinstrument_WarnNoBody(*this, "it reports no view");
        return;
    }
    m_BodyAxes[0] = m_Body->ModelToBodyVector(m_X);
    m_BodyAxes[1] = m_Body->ModelToBodyVector(m_Y);
    m_BodyAxes[2] = m_Body->ModelToBodyVector(m_Z);
    m_Position = m_Body->ModelToBody(m_R0);
    // The record's position is measured from the main body: without one there is nothing to report it against.
    if (GetTelemetry() == nullptr || GetTelemetry()->GetBody() == nullptr)
    {
        qzsysdebug::Debug(false, "camera",
                          "WARNING: camera '%s' is in a model whose telemetry names no Body; it reports no view\n",
                          GetName());
        return;
    }
    m_Inert = false;
}

void camera::RegisterMessages(qzmodel& model)
{
    m_MessageID = qzmessagepump::MakeID(uint32_t(model.GetModelID()), kMessageNumber);
}

void camera::WriteMessages(qzmessagepump& pump)
{
    const rigidbody* main = GetTelemetry() != nullptr ? GetTelemetry()->GetBody() : nullptr;
    if (m_Inert || main == nullptr ||
        !pump.BeginMessage(m_MessageID, true, false, qzmessagepump::ValueType::BodyFrame, kRecordSize))
    {
        return;
    }
    // The camera's world point, then in the main body's axes from its centre, shifted to the model frame's
    // origin by the main body's R0: the scene adds it, turned, to the model's origin.
    const qzvector3d world = m_Body->BodyToWorldPoint(m_Position);
    const qzvector3d relative =
        qzbodymath_Add(main->WorldToBodyVector(qzbodymath_Subtract(world, main->GetPosition())), main->GetR0());
    pump.AppendUInt64(m_ID);
    pump.AppendUInt64(0);
    pump.AppendUInt64(m_InCockpit ? 1 : 0);
    AppendVector(pump, relative);
    AppendVector(pump, m_Body->GetVelocity());
    AppendVector(pump, m_X);
    AppendVector(pump, m_Z);
    const qzquaterniond& q = m_Body->GetOrientation();
    pump.AppendDouble(q.w);
    pump.AppendDouble(q.x);
    pump.AppendDouble(q.y);
    pump.AppendDouble(q.z);
    AppendVector(pump, m_X);
}
