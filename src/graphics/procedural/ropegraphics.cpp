/*
 * Turns a rope's element centres into a tube of rings. SetUp checks the counts, builds the mesh
 * and keeps its own copies of the substep count and pulley index. HandleMessage stores the centres
 * relative to the first one and runs Smooth, which computes the ring centres and then a frame for
 * each ring. UpdateCustomGeometry places the circle profile in those frames and writes the
 * vertices, once per change. A ring count of 0 marks a rope without a mesh and keeps messages from
 * being read.
 */
#include "graphics/procedural/ropegraphics.h"

#include "core/types/qzmember_declare.h"

#include <algorithm>
#include <cmath>

void ropegraphics::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("NumElements", &ropegraphics::m_NumElements));
    type.AddMember(qzmember_Declare("PointsPerCircle", &ropegraphics::m_PointsPerCircle));
    type.AddMember(qzmember_Declare("CentersID", &ropegraphics::m_CentersID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("Radius", &ropegraphics::m_Radius));
    type.AddMember(qzmember_Declare("SubSteps", &ropegraphics::m_SubSteps));
    type.AddMember(qzmember_Declare("PulleyN", &ropegraphics::m_PulleyN));
}

QZ_REGISTER_TYPE(ropegraphics);

qztype& ropegraphics::GetObjectType() const
{
    return qztype::Get<ropegraphics>();
}

void ropegraphics::SetUp(const qzstring& modelFolder)
{
    // Set to 0 before the checks, so a refused set-up leaves the rope ignoring messages even if
    // the lists keep their sizes from an earlier one.
    m_RingCount = 0;
    m_Changed = false;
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
    if (m_SubSteps < 1)
    {
        WarnCount("SubSteps", m_SubSteps, "at least 1");
        return;
    }
    if (m_PulleyN >= m_NumElements)
    {
        WarnCount("PulleyN", m_PulleyN, "below NumElements");
        return;
    }
    // Each segment gives SubSteps rings, counted from its start point, and the last point adds
    // one: 5 elements with 4 substeps make 4 × 4 + 1 = 17 rings, against 4 × 5 = 20 list entries.
    const int64_t ringCount = int64_t(m_NumElements - 1) * m_SubSteps + 1;
    // The ring frame and centre lists hold SubSteps × NumElements entries, a few more than the rings.
    if (!CheckVertexCount(std::max(ringCount, int64_t(m_SubSteps) * m_NumElements) * m_PointsPerCircle))
    {
        return;
    }
    const int32_t rings = int32_t(ringCount);
    const int32_t circle = m_PointsPerCircle;
    CreateMesh(qzstring_u8("rope"), m_TextureName, modelFolder, rings * circle,
               [rings, circle] { return customgraphics_BuildGridIndices(rings, circle); });
    if (m_CustomGeometry == nullptr)
    {
        return;
    }
    m_RingCount = rings;
    // Smooth works with these copies, because later changes to the properties would no longer
    // match the sizes of the mesh and the lists.
    m_Steps = m_SubSteps;
    m_Pulley = m_PulleyN;
    const uint64_t slots = uint64_t(m_SubSteps) * uint64_t(m_NumElements);
    m_RingFrames.AssignFill(slots, graphics_customframe{});
    m_RingCentres.AssignFill(slots, qzvector3f{});
    m_ElementCentres.AssignFill(uint64_t(m_NumElements), qzvector3f{});
    graphics_custommath_Profile(circle, m_CirclePoints, m_CircleTangents);
}

bool ropegraphics::HandleMessage(const qzgraphics_message& message)
{
    if (!customgraphics_IsId(message, m_CentersID.id))
    {
        return false;
    }
    const uint64_t n = m_ElementCentres.count;
    if (m_RingCount == 0 || message.payload == nullptr || uint64_t(message.size) < n * 24u)
    {
        return true;
    }
    const auto* bytes = static_cast<const uint8_t*>(message.payload);
    m_Origin = graphics_custommath_ReadPoint(bytes);
    for (uint64_t i = 0; i < n; ++i)
    {
        m_ElementCentres[i] = graphics_custommath_Relative(bytes + 24u * i, m_Origin);
    }
    // Done here rather than in UpdateCustomGeometry, so GetRingCentres and GetRingFrames are
    // current as soon as the message was taken.
    Smooth();
    m_Changed = true;
    return true;
}

void ropegraphics::Smooth()
{
    const int32_t n = int32_t(m_ElementCentres.count);
    const int32_t steps = m_Steps;
    const float h = 1.0f / float(steps);
    const float end = 1.0f - h * 0.5f;
    for (int32_t j = 0; j + 1 < n; ++j)
    {
        // The ring at a segment's start lies exactly on the element centre. With 4 steps, segment
        // 1 starts at ring 4 and its inner rings 5, 6 and 7 take t = 0.25, 0.5 and 0.75; with 1
        // step there are no inner rings.
        int32_t ring = j * steps;
        m_RingCentres[uint64_t(ring)] = m_ElementCentres[uint64_t(j)];
        // A pulley ends both runs at its point, so each is smoothed with its own points and they meet at a corner.
        int32_t lo = 0;
        int32_t hi = n - 1;
        if (m_Pulley > 0)
        {
            (j < m_Pulley ? hi : lo) = m_Pulley;
        }
        // The clamps repeat a run's end point where a neighbour is lacking. With 5 elements and
        // the pulley at 2, segment 1 uses points 0, 1, 2, 2 and segment 2 uses 2, 2, 3, 4, so
        // neither run is bent by points beyond the pulley.
        const qzvector3f& p0 = m_ElementCentres[uint64_t(std::max(lo, j - 1))];
        const qzvector3f& p1 = m_ElementCentres[uint64_t(j)];
        const qzvector3f& p2 = m_ElementCentres[uint64_t(std::min(hi, j + 1))];
        const qzvector3f& p3 = m_ElementCentres[uint64_t(std::min(hi, j + 2))];
        // t = h, 2h, … while below 1 − h / 2: the SubSteps − 1 rings inside the segment, counted so that
        // rounding in t never adds or drops one.
        float t = h;
        for (int32_t step = 1; step < steps && t < end; ++step, t += h)
        {
            m_RingCentres[uint64_t(++ring)] = graphics_custommath_CatmullRom(p0, p1, p2, p3, t);
        }
    }
    // No segment starts at the last point, so the loop leaves its ring, number m_RingCount − 1, to
    // be set here.
    m_RingCentres[uint64_t((n - 1) * steps)] = m_ElementCentres[uint64_t(n - 1)];

    const int32_t last = m_RingCount - 1;
    // Needs all ring centres in place, since each direction runs from the ring before to the ring
    // after; the end rings use themselves for the missing side. The ring at a pulley thus gets a
    // direction between those of its two runs.
    for (int32_t k = 0; k <= last; ++k)
    {
        const qzvector3f& before = m_RingCentres[uint64_t(k == 0 ? 0 : k - 1)];
        const qzvector3f& after = m_RingCentres[uint64_t(k == last ? last : k + 1)];
        // Coincident points have no direction: such a ring keeps the x axis.
        const qzvector3f d = graphics_custommath_Normalise(graphics_custommath_Subtract(after, before), {1, 0, 0});
        const float across = d.x * d.x + d.y * d.y;
        // A vertical direction has no side from the horizontal; y is as good as any.
        qzvector3f s{0.0f, 1.0f, 0.0f};
        if (across > 1e-20f)
        {
            const float inverse = 1.0f / std::sqrt(across);
            // The tangent's horizontal part turned by a quarter and scaled to length 1. The side
            // therefore stays horizontal, and each frame depends on its own tangent alone: d = (1,
            // 0, 0) gives side (0, 1, 0) and up (0, 0, 1).
            s = {-d.y * inverse, d.x * inverse, 0.0f};
        }
        graphics_customframe& frame = m_RingFrames[uint64_t(k)];
        frame.row[0] = d;
        frame.row[1] = s;
        frame.row[2] = graphics_custommath_Cross(d, s);
    }
}

bool ropegraphics::UpdateCustomGeometry()
{
    if (!m_Changed)
    {
        return false;
    }
    m_Changed = false;
    const uint64_t circle = m_CirclePoints.count;
    float* vertices = GetVertices(uint64_t(m_RingCount) * circle * kFloatsPerVertex);
    if (vertices == nullptr)
    {
        return false;
    }
    // The divisor is the ring count less one, at least 1 after the checks in SetUp. With 17 rings
    // u rises by 1/16 per ring, whatever the real distance between them.
    const float du = 1.0f / float((m_ElementCentres.count - 1) * uint64_t(m_Steps));
    const float dv = 1.0f / float(circle);
    float u = 0.0f;
    for (int32_t i = 0; i < m_RingCount; ++i, u += du)
    {
        const graphics_customframe& frame = m_RingFrames[uint64_t(i)];
        const qzvector3f& centre = m_RingCentres[uint64_t(i)];
        float v = 0.0f;
        for (uint64_t j = 0; j < circle; ++j, v += dv)
        {
            const qzvector3f offset = graphics_custommath_InFrame(m_CirclePoints[j], frame);
            const qzvector3f normal = graphics_custommath_Normalise(
                graphics_custommath_Cross(graphics_custommath_InFrame(m_CircleTangents[j], frame), frame.row[0]));
            // The frame rows have length 1, so the size comes from m_Radius alone. It is read at
            // each rewrite, so a changed radius shows after the next message without a new set-up.
            graphics_custommath_WriteVertex(
                vertices + (uint64_t(i) * circle + j) * kFloatsPerVertex,
                graphics_custommath_Add(centre, graphics_custommath_Scale(offset, m_Radius)), normal, u, v);
        }
    }
    return true;
}
