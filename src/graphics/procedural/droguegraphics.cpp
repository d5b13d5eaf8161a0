/*
 * Turns two message streams, ring centres and ring frames, into the vertices of a two-sided chain
 * of rings. SetUp fixes the counts, builds the mesh and fills the circle profile. HandleMessage
 * stores whichever stream arrived and sets m_Changed, and UpdateCustomGeometry combines the stored
 * centres and frames, so several messages between two updates cost one rewrite. An empty
 * m_CirclePoints means the last set-up built nothing; messages are then claimed but not read.
 */
#include "graphics/procedural/droguegraphics.h"

#include "core/strings/qzstring_path.h"
#include "core/types/qzmember_declare.h"
#include "xgl/textures/qztexturecache.h"

#include <cstring>

void droguegraphics::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("NumElements", &droguegraphics::m_NumElements));
    type.AddMember(qzmember_Declare("PointsPerCircle", &droguegraphics::m_PointsPerCircle));
    type.AddMember(qzmember_Declare("FixedS", &droguegraphics::m_FixedS));
    type.AddMember(qzmember_Declare("CentersID", &droguegraphics::m_CentersID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("OrientationsID", &droguegraphics::m_OrientationsID, qzmemberbase::kFlagMessageId));
}

QZ_REGISTER_TYPE(droguegraphics);

qztype& droguegraphics::GetObjectType() const
{
    return qztype::Get<droguegraphics>();
}

void droguegraphics::SetUp(const qzstring& modelFolder)
{
    m_Changed = false;
    // Emptied before the checks: m_ElementCentres can keep its size from an earlier set-up, so it
    // cannot tell whether this one succeeded.
    m_CirclePoints.Clear();
    m_CircleTangents.Clear();
    if (m_NumElements < 2)
    {
        WarnCount("NumElements", m_NumElements, "at least 2");
        return;
    }
    if (m_PointsPerCircle < 2)
    {
        WarnCount("PointsPerCircle", m_PointsPerCircle, "at least 2");
        return;
    }
    if (!CheckVertexCount(int64_t(m_NumElements) * (int64_t(m_PointsPerCircle) + 1) * 2))
    {
        return;
    }
    // The check above already counted the added point, so a refused count leaves the property as
    // it was. With 5 elements and 8 points the circle becomes 9 and the mesh has 5 × 9 × 2 = 90
    // vertices, front and back.
    m_PointsPerCircle += 1;
    const int32_t rings = m_NumElements;
    const int32_t circle = m_PointsPerCircle;
    // Loaded clamped first and held through the mesh's texture resolution, which then shares this texture from
    // the cache instead of loading a repeating one.
    qztexture_ref texture;
    if (!m_TextureName.IsEmpty())
    {
        qzstring_path file = qzstring_path::ConstructFromString(modelFolder);
        file.Append(m_TextureName);
        qztexture_loadoptions options;
        options.clamp_s = 1;
        options.clamp_t = 1;
        options.defer_creation = false;
        texture = qztexturecache::LoadTexture(file, options);
    }
    CreateMesh(qzstring_u8("drogue"), m_TextureName, modelFolder, rings * circle * 2,
               [rings, circle] { return customgraphics_BuildGridIndicesTwoSided(rings, circle); });
    if (m_CustomGeometry == nullptr)
    {
        return;
    }
    m_ElementFrames.AssignFill(uint64_t(rings), graphics_customframe{});
    m_ElementCentres.AssignFill(uint64_t(rings), qzvector3f{});
    graphics_custommath_Profile(circle, m_CirclePoints, m_CircleTangents);
}

bool droguegraphics::HandleMessage(const qzgraphics_message& message)
{
    const bool centres = customgraphics_IsId(message, m_CentersID.id);
    if (!centres && !customgraphics_IsId(message, m_OrientationsID.id))
    {
        return false;
    }
    const uint64_t n = m_ElementCentres.count;
    // Three float64 take 24 bytes and nine take 72, so 5 elements need 120 bytes of centres or 360
    // of frames; the rest of a longer payload is ignored.
    const uint64_t record = centres ? 24u : 72u;
    if (m_CirclePoints.count == 0 || message.payload == nullptr || uint64_t(message.size) < n * record)
    {
        return true;
    }
    const auto* bytes = static_cast<const uint8_t*>(message.payload);
    if (centres)
    {
        // Only the centres move the origin. The frames hold no positions and stay valid when it
        // moves.
        m_Origin = graphics_custommath_ReadPoint(bytes);
        for (uint64_t i = 0; i < n; ++i)
        {
            m_ElementCentres[i] = graphics_custommath_Relative(bytes + record * i, m_Origin);
        }
    }
    else
    {
        for (uint64_t i = 0; i < n; ++i)
        {
            double values[9];
            // Copied out because the payload need not be aligned for double.
            std::memcpy(values, bytes + record * i, sizeof(values));
            graphics_customframe& frame = m_ElementFrames[i];
            for (int r = 0; r < 3; ++r)
            {
                frame.row[r] = {float(values[3 * r]), float(values[3 * r + 1]), float(values[3 * r + 2])};
            }
        }
    }
    m_Changed = true;
    return true;
}

bool droguegraphics::UpdateCustomGeometry()
{
    if (!m_Changed)
    {
        return false;
    }
    m_Changed = false;
    const uint64_t rings = m_ElementCentres.count;
    const uint64_t circle = m_CirclePoints.count;
    const uint64_t front = rings * circle;
    float* vertices = GetVertices(2 * front * kFloatsPerVertex);
    if (vertices == nullptr)
    {
        return false;
    }
    const float dv = 1.0f / float(circle);
    float u = 0.0f;
    // SetUp demands at least 2 rings, so the divisor is never 0. With 5 rings u runs 0, 0.25, 0.5,
    // 0.75, 1; with m_FixedS at 0.2 it runs 0, 0.2, 0.467, 0.733, 1.
    float du = 1.0f / float(rings - 1);
    for (uint64_t i = 0; i < rings; ++i)
    {
        if (i == 1 && m_FixedS > 0.0f)
        {
            // The second ring's u is fixed; the rest share what is left up to 1 at the last ring.
            u = m_FixedS;
            du = rings > 2 ? (1.0f - m_FixedS) / float(rings - 2) : 0.0f;
        }
        else if (i > 0)
        {
            u += du;
        }
        const graphics_customframe& frame = m_ElementFrames[i];
        const qzvector3f& centre = m_ElementCentres[i];
        float v = 0.0f;
        for (uint64_t j = 0; j < circle; ++j, v += dv)
        {
            const qzvector3f position =
                graphics_custommath_Add(centre, graphics_custommath_InFrame(m_CirclePoints[j], frame));
            // Perpendicular to the ring's tangent and to the frame's first row, and normalised
            // because the frame carries the ring's size. The slope between neighbouring rings does
            // not enter.
            const qzvector3f normal = graphics_custommath_Normalise(
                graphics_custommath_Cross(graphics_custommath_InFrame(m_CircleTangents[j], frame), frame.row[0]));
            graphics_custommath_WriteVertex(vertices + (i * circle + j) * kFloatsPerVertex, position, normal, u, v);
        }
    }
    // Comes last because the back is made from the finished front vertices.
    graphics_custommath_WriteBack(vertices, front);
    return true;
}
