/*
 * Draws a strip between two edges of points, as a grid of one row per element and two columns.
 * SetUp builds the mesh and sizes m_EdgePoints, HandleMessage fills that list and sets m_Changed,
 * and UpdateCustomGeometry turns it into vertices once. The list's size is the element count used
 * after set-up, so later changes to m_NumElements have no effect until the next one.
 */
#include "graphics/procedural/ribbongraphics.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_custommath.h"

#include <algorithm>

void ribbongraphics::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("NumElements", &ribbongraphics::m_NumElements));
    type.AddMember(qzmember_Declare("PositionsID", &ribbongraphics::m_PositionsID, qzmemberbase::kFlagMessageId));
}

QZ_REGISTER_TYPE(ribbongraphics);

qztype& ribbongraphics::GetObjectType() const
{
    return qztype::Get<ribbongraphics>();
}

void ribbongraphics::SetUp(const qzstring& modelFolder)
{
    m_Changed = false;
    m_EdgePoints.Clear();
    if (m_NumElements < 1)
    {
        WarnCount("NumElements", m_NumElements, "at least 1");
        return;
    }
    if (!CheckVertexCount(int64_t(m_NumElements) * 4))
    {
        return;
    }
    const int32_t n = m_NumElements;
    // Two edges times two sides make 4 vertices per element. A single element gets 4 vertices but
    // no triangles, since a grid needs 2 rows.
    CreateMesh(qzstring_u8("ribbon"), m_TextureName, modelFolder, n * 4,
               [n] { return customgraphics_BuildGridIndicesTwoSided(n, 2); });
    if (m_CustomGeometry != nullptr)
    {
        m_EdgePoints.AssignFill(2 * uint64_t(n), qzvector3f{});
    }
}

bool ribbongraphics::HandleMessage(const qzgraphics_message& message)
{
    if (!customgraphics_IsId(message, m_PositionsID.id))
    {
        return false;
    }
    const uint64_t points = m_EdgePoints.count;
    // The count covers both edges: 10 elements make 20 points and need 480 bytes.
    if (points == 0 || message.payload == nullptr || uint64_t(message.size) < points * 24u)
    {
        return true;
    }
    const auto* bytes = static_cast<const uint8_t*>(message.payload);
    m_Origin = graphics_custommath_ReadPoint(bytes);
    for (uint64_t i = 0; i < points; ++i)
    {
        m_EdgePoints[i] = graphics_custommath_Relative(bytes + 24u * i, m_Origin);
    }
    m_Changed = true;
    return true;
}

bool ribbongraphics::UpdateCustomGeometry()
{
    if (!m_Changed)
    {
        return false;
    }
    m_Changed = false;
    const uint64_t n = m_EdgePoints.count / 2;
    float* vertices = GetVertices(4 * n * kFloatsPerVertex);
    if (vertices == nullptr)
    {
        return false;
    }
    const qzvector3f* a = m_EdgePoints.data;
    const qzvector3f* b = m_EdgePoints.data + n;
    // One element has no length to spread u over: it stays 0.
    const float du = n > 1 ? 1.0f / float(n - 1) : 0.0f;
    float u = 0.0f;
    for (uint64_t i = 0; i < n; ++i, u += du)
    {
        const uint64_t previous = i > 0 ? i - 1 : 0;
        // The direction along the ribbon comes from the neighbours on edge A, clamped at the ends:
        // with 5 elements, row 0 uses points 0 and 1, row 2 uses 1 and 3, row 4 uses 3 and 4.
        const uint64_t next = std::min(i + 1, n - 1);
        const qzvector3f normal = graphics_custommath_Normalise(graphics_custommath_Cross(
            graphics_custommath_Subtract(a[i], b[i]), graphics_custommath_Subtract(a[previous], a[next])));
        // The message lists edge A before edge B, but the grid indices expect them interleaved, A
        // at 2i and B at 2i + 1.
        graphics_custommath_WriteVertex(vertices + 2 * i * kFloatsPerVertex, a[i], normal, u, 0.0f);
        graphics_custommath_WriteVertex(vertices + (2 * i + 1) * kFloatsPerVertex, b[i], normal, u, 1.0f);
    }
    graphics_custommath_WriteBack(vertices, 2 * n);
    return true;
}
