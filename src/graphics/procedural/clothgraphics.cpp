/*
 * Turns messages of world-space points into a two-sided grid mesh. SetUp checks the grid size,
 * creates the mesh and only then sizes the point list; HandleMessage fills that list and sets a
 * changed mark; UpdateCustomGeometry clears the mark and writes the vertices. An empty point list
 * therefore means there is no usable mesh, and messages are accepted without effect.
 */
#include "graphics/procedural/clothgraphics.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_custommath.h"

void clothgraphics::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("NumL", &clothgraphics::m_NumL));
    type.AddMember(qzmember_Declare("NumW", &clothgraphics::m_NumW));
    type.AddMember(qzmember_Declare("PositionsID", &clothgraphics::m_PositionsID, qzmemberbase::kFlagMessageId));
}

QZ_REGISTER_TYPE(clothgraphics);

qztype& clothgraphics::GetObjectType() const
{
    return qztype::Get<clothgraphics>();
}

void clothgraphics::SetUp(const qzstring& modelFolder)
{
    // Cleared before the checks, so a failed set-up leaves no points from an earlier one.
    m_Changed = false;
    m_Length = 0;
    m_Width = 0;
    m_Points.Clear();
    if (m_NumL < 1)
    {
        WarnCount("NumL", m_NumL, "at least 1");
        return;
    }
    if (m_NumW < 1)
    {
        WarnCount("NumW", m_NumW, "at least 1");
        return;
    }
    // Widened to 64 bits before multiplying, so that large counts cannot overflow in the check
    // itself. The factor 2 covers front and back: a 4 by 3 cloth needs 24 vertices.
    if (!CheckVertexCount(int64_t(m_NumL) * m_NumW * 2))
    {
        return;
    }
    const int32_t length = m_NumL;
    const int32_t width = m_NumW;
    // The lambda captures copies of the counts, so the indices match this vertex count even if the
    // members change later.
    CreateMesh(qzstring_u8("cloth"), m_TextureName, modelFolder, length * width * 2,
               [length, width] { return customgraphics_BuildGridIndicesTwoSided(length, width); });
    if (m_CustomGeometry != nullptr)
    {
        m_Length = length;
        m_Width = width;
        m_Points.AssignFill(uint64_t(length) * uint64_t(width), qzvector3f{});
    }
}

bool clothgraphics::HandleMessage(const qzgraphics_message& message)
{
    if (!customgraphics_IsId(message, m_PositionsID.id))
    {
        return false;
    }
    const uint64_t count = m_Points.count;
    // Each point is three doubles, 24 bytes, so a 4 by 3 cloth needs at least 288. A shorter
    // payload keeps the previous shape, but the message still counts as handled.
    if (count == 0 || message.payload == nullptr || uint64_t(message.size) < count * 24u)
    {
        return true;
    }
    const auto* bytes = static_cast<const uint8_t*>(message.payload);
    // The first point becomes the origin, so the stored offsets are about the size of the cloth
    // and fit single precision well.
    m_Origin = graphics_custommath_ReadPoint(bytes);
    for (uint64_t s = 0; s < count; ++s)
    {
        m_Points[s] = graphics_custommath_Relative(bytes + 24u * s, m_Origin);
    }
    m_Changed = true;
    return true;
}

bool clothgraphics::UpdateCustomGeometry()
{
    if (!m_Changed)
    {
        return false;
    }
    m_Changed = false;
    const uint64_t length = uint64_t(m_Length);
    const uint64_t width = uint64_t(m_Width);
    const uint64_t front = length * width;
    float* vertices = GetVertices(2 * front * kFloatsPerVertex);
    if (vertices == nullptr)
    {
        return false;
    }
    const qzvector3f* p = m_Points.data;
    // One row has no extent to spread its coordinate over: it stays 0.
    const float du = length > 1 ? 1.0f / float(length - 1) : 0.0f;
    const float dv = width > 1 ? 1.0f / float(width - 1) : 0.0f;
    float u = 0.0f;
    for (uint64_t l = 0; l < length; ++l, u += du)
    {
        float v = 0.0f;
        for (uint64_t w = 0; w < width; ++w, v += dv)
        {
            // Points are stored with l running fastest, vertices with w running fastest. In a 4 by
            // 3 cloth, l = 1 and w = 2 read point 9 and write vertex 5.
            const uint64_t s = w * length + l;
            // At an edge the missing neighbour is replaced by the point itself, which gives a
            // one-sided difference and keeps the index inside the list.
            const uint64_t back = l > 0 ? s - 1 : s;
            const uint64_t ahead = l + 1 < length ? s + 1 : s;
            const uint64_t below = w > 0 ? s - length : s;
            const uint64_t above = w + 1 < width ? s + length : s;
            // The normal is the cross product of the differences across and along the cloth. With
            // a single row or column one difference is zero, and Normalise returns its fallback
            // (0, 0, 1).
            const qzvector3f normal = graphics_custommath_Normalise(graphics_custommath_Cross(
                graphics_custommath_Subtract(p[below], p[above]), graphics_custommath_Subtract(p[back], p[ahead])));
            graphics_custommath_WriteVertex(vertices + (l * width + w) * kFloatsPerVertex, p[s], normal, u, v);
        }
    }
    // Has to follow the loop, since it copies the finished front vertices into the second half of
    // the buffer.
    graphics_custommath_WriteBack(vertices, front);
    return true;
}
