#include "graphics/bodies/graphics_yawstring.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_bodymath.h"
#include "graphics/qzgraphics_shaderassignment.h"
#include "graphics/qzgraphicsdrawdata.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_yawstring.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

#include <cmath>
#include <cstring>

namespace
{
using yawstringcallback = qzxglshader_withcallback::drawcallback;

double Dot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

qzvector3d Cross(const qzvector3d& a, const qzvector3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The turn about root that carries axis onto the unit direction. A zero or broken axis leaves the mesh as
// modelled; opposite vectors turn half round about an axis across the string.
qzmatrix4d TurnAboutRoot(const qzvector3d& root, const qzvector3d& axis, const qzvector3d& direction)
{
    const double length = std::sqrt(Dot(axis, axis));
    if (!std::isfinite(length) || length <= 0.0)
    {
        return qzmatrix4d();
    }
    const qzvector3d from{axis.x / length, axis.y / length, axis.z / length};
    qzvector3d normal = Cross(from, direction);
    const double sine = std::sqrt(Dot(normal, normal));
    const double cosine = Dot(from, direction);
    double normalLength = sine;
    if (sine < 1e-9)
    {
        if (cosine > 0.0)
        {
            return qzmatrix4d();
        }
        // Any axis across the string: crossed with the world axis it is least along.
        const qzvector3d other = std::fabs(from.x) < 0.5 ? qzvector3d{1.0, 0.0, 0.0} : qzvector3d{0.0, 1.0, 0.0};
        normal = Cross(from, other);
        normalLength = std::sqrt(Dot(normal, normal));
    }
    qzmatrix4d turn = qzmatrix4d::FromAxisAngle(
        std::atan2(sine, cosine), {normal.x / normalLength, normal.y / normalLength, normal.z / normalLength});
    // p' = R (p - root) + root.
    const double r[3] = {root.x, root.y, root.z};
    for (int row = 0; row < 3; ++row)
    {
        double turned = 0.0;
        for (int column = 0; column < 3; ++column)
        {
            turned += turn.m[column * 4 + row] * r[column];
        }
        turn.m[12 + row] = r[row] - turned;
    }
    return turn;
}
} // namespace

void graphics_yawstring::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("DirectionID", &graphics_yawstring::m_DirectionID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("Range0", &graphics_yawstring::m_Range0));
    type.AddMember(qzmember_Declare("Range1", &graphics_yawstring::m_Range1));
    type.AddMember(
        qzmember_Declare("InputTransform", &graphics_yawstring::m_InputTransform, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("R0", &graphics_yawstring::m_R0));
    type.AddMember(qzmember_Declare("X0", &graphics_yawstring::m_X0));
    type.AddMember(qzmember_Declare("Y0", &graphics_yawstring::m_Y0));
    type.AddMember(qzmember_Declare("Z0", &graphics_yawstring::m_Z0));
}

QZ_REGISTER_TYPE(graphics_yawstring);

qztype& graphics_yawstring::GetObjectType() const
{
    return qztype::Get<graphics_yawstring>();
}

bool graphics_yawstring::HandleMessage(const qzgraphics_message& message)
{
    constexpr uint32_t kAirflowBytes = 24; // three float64
    if (message.id != 0 && message.id == m_DirectionID.id)
    {
        if (message.payload != nullptr && message.size >= kAirflowBytes)
        {
            double airflow[3];
            std::memcpy(airflow, message.payload, sizeof(airflow));
            m_Airflow = {airflow[0], airflow[1], airflow[2]};
        }
        return true;
    }
    return graphics_body::HandleMessage(message);
}

void graphics_yawstring::SetUp(const qzstring&)
{
    const auto assign = [&](qzxglpatch& patch)
    {
        const qzgraphicsdrawdata capture = qzgraphicsdrawdata::FromPatch(this, patch, 0.0);
        // The depth pass keeps the plain depth shader: the shadow of a thin string does not show its turn.
        qzgraphics_AssignNodeShaders(
            patch,
            [&capture]()
            {
                return qzmemory_Create<qzxglshader_lads_standard_yawstring>(
                    yawstringcallback([capture](qzxglshader& shader) { return WriteColorUniforms(capture, shader); }));
            },
            nullptr, 0);
    };
    qzgraphics_ForEachPatch(*this, assign);
}

void graphics_yawstring::AfterLoading()
{
    m_LocalTransform = qzmatrix4d();
}

void graphics_yawstring::UpdateTransform()
{
    qzmatrix4d::Multiply(m_BodyTransform, m_LocalTransform, m_Transform);
    const double s = m_Airflow.x * m_Airflow.x + m_Airflow.y * m_Airflow.y + m_Airflow.z * m_Airflow.z;
    // A damaged airflow value (not finite) would turn the string into NaN for good; it keeps its direction.
    if (std::isfinite(s) && s > kMinimumSpeed * kMinimumSpeed)
    {
        const double length = std::sqrt(s);
        m_Direction = {m_Airflow.x / length, m_Airflow.y / length, m_Airflow.z / length};
    }
    m_StringTransform = TurnAboutRoot(m_R0, m_X0, m_Direction);
}

bool graphics_yawstring::WriteColorUniforms(const qzgraphicsdrawdata& data, qzxglshader& shader)
{
    const auto& node = *static_cast<const graphics_yawstring*>(data.node);
    qzxglshader_uniformwriter writer(shader);
    writer.Vec4(0, data.texcoord_scaling);
    writer.Vec4(1, node.GetCentreAndScaling());
    writer.Vec4(2, {node.m_R0.x, node.m_R0.y, node.m_R0.z, 1.0});
    // The string turns whole about its root, so every piece gets the same transform and the piece length (w)
    // only has to be positive.
    writer.Vec4(3, {node.m_X0.x, node.m_X0.y, node.m_X0.z, 1.0});
    const auto& offsets = shader.GetUniformOffsets();
    constexpr uint32_t kMat4Bytes = 64;
    if (offsets.count > 4 && offsets[4] >= 0 &&
        uint64_t(offsets[4]) + kPieces * kMat4Bytes <= shader.GetUniformBufferSize())
    {
        for (int piece = 0; piece < kPieces; ++piece)
        {
            qzxglshader_SetUniformMat4(shader.GetUniformBuffer(), uint32_t(offsets[4]) + uint32_t(piece) * kMat4Bytes,
                                       node.m_StringTransform);
        }
    }
    // The string carries no lights of its own: sun-lit only.
    writer.Mat3(5, qzmatrix3d{});
    writer.Vec4(6, qzvector4d{});
    writer.Float(7, data.interior);
    return true;
}
