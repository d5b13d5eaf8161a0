/*
 * Records the lines and text rows that the physics code draws and hands the lines over to the
 * scene once a frame. The free drawing functions break each shape into vertex pairs and pass them
 * to the single recorder, which drops them unless drawing is on and there is room. PresentFrame
 * swaps the recorded list with the drawn one, and readers take copies under the mutex, so they
 * never hold a reference into a list that is being changed. Text rows go a separate way, through a
 * slot counter without a lock.
 */
#include "physics/visual/qzdebugdraw.h"

#include "core/numerics/qzvector3d.h"

#include <cmath>
#include <numbers>

namespace
{
// Copies all or nothing, so a caller never gets half a list. It takes no lock itself; the member
// functions that call it hold the mutex.
bool CopyList(const qzlist<qzdebugdraw_vertex, 4>& from, qzlist<qzdebugdraw_vertex>& out)
{
    out.Clear();
    for (const qzdebugdraw_vertex& v : from)
    {
        if (out.PushBack(v) == nullptr)
        {
            out.Clear();
            return false;
        }
    }
    return true;
}

// The vectors are used at their full length and are not normalised, so the factors scale them
// directly: 0.5 reaches half of a.
qzvector3d Combine(const qzvector3d& centre, const qzvector3d& a, double sa, const qzvector3d& b, double sb)
{
    return {centre.x + sa * a.x + sb * b.x, centre.y + sa * a.y + sb * b.y, centre.z + sa * a.z + sb * b.z};
}

qzdebugdraw_vertex MakeVertex(const qzvector3d& p, const qzdebugdraw_colour& colour)
{
    qzdebugdraw_vertex v;
    v.r = colour.r;
    v.g = colour.g;
    v.b = colour.b;
    v.a = colour.a;
    // Positions narrow from double to float here; w keeps its default of 1.
    v.x = static_cast<float>(p.x);
    v.y = static_cast<float>(p.y);
    v.z = static_cast<float>(p.z);
    return v;
}

void ShapeVertex(const qzvector3d& p, const qzdebugdraw_colour& colour)
{
    qzdebugdraw::Get().AppendVertex(p, colour, qzdebugdraw::kMaxShapeVertices);
}
} // namespace

// C++ runs the initialiser of a function static once, even when several threads make the first
// call together.
qzdebugdraw& qzdebugdraw::Get()
{
    // Never destroyed, so components that outlive main may still draw.
    static qzdebugdraw* const instance = new qzdebugdraw();
    return *instance;
}

void qzdebugdraw::ClearLines()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Vertices.Clear();
    // Reset under the same lock as the list, so the mirrored count and the list agree when the
    // mutex is released.
    m_QueuedCount.store(0, std::memory_order_relaxed);
}

void qzdebugdraw::ClearRows()
{
    // Only the count goes back to 0; the rows keep their strings until AppendRow writes over them.
    m_RowCount.store(0, std::memory_order_release);
}

uint64_t qzdebugdraw::GetVertexCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Vertices.GetCount();
}

bool qzdebugdraw::CopyVertices(qzlist<qzdebugdraw_vertex>& out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return CopyList(m_Vertices, out);
}

void qzdebugdraw::PresentFrame(bool shown)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // While the overlay stays hidden, neither list is touched. The first hidden frame after a
    // shown one still enters, to empty both.
    if (shown || m_WasShown)
    {
        if (shown)
        {
            // The swap avoids copying: with 10 vertices recorded, those 10 become the drawn ones,
            // and the previous frame's list comes back to be cleared and filled again.
            m_DrawVertices.Swap(m_Vertices);
        }
        else
        {
            m_DrawVertices.Clear();
        }
        m_Vertices.Clear();
        m_QueuedCount.store(0, std::memory_order_relaxed);
    }
    m_WasShown = shown;
    ClearRows();
}

bool qzdebugdraw::CopyDrawVertices(qzlist<qzdebugdraw_vertex>& out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return CopyList(m_DrawVertices, out);
}

void qzdebugdraw::AppendVertex(const qzvector3d& p, const qzdebugdraw_colour& colour, uint64_t limit)
{
    // The limit is tested before the lock on the mirrored count: only the physics step appends.
    if (!IsDrawing() || m_QueuedCount.load(std::memory_order_relaxed) >= limit)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Vertices.PushBack(MakeVertex(p, colour));
    // Taken from the list instead of being counted up, so a vertex that found no memory is not
    // counted.
    m_QueuedCount.store(m_Vertices.GetCount(), std::memory_order_relaxed);
}

void qzdebugdraw::AppendLine(const qzvector3d& a, const qzvector3d& b, const qzdebugdraw_colour& colour)
{
    // The limit is tested once for the pair: with 4092 vertices queued a line is taken and makes
    // 4094, and the next one is dropped whole.
    if (!IsDrawing() || m_QueuedCount.load(std::memory_order_relaxed) >= kMaxLineVertices)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Vertices.PushBack(MakeVertex(a, colour));
    m_Vertices.PushBack(MakeVertex(b, colour));
    m_QueuedCount.store(m_Vertices.GetCount(), std::memory_order_relaxed);
}

void qzdebugdraw::AppendRow(const qzstring& label, double value, const qzstring& unit)
{
    // Claims the slot first, so a hand-over resetting the count meanwhile never makes two writers share one.
    uint32_t index = m_RowCount.load(std::memory_order_relaxed);
    // A failed exchange loads the current count into index, so each new try tests the limit again.
    // A count of 127 yields the last row; at 128 the row is dropped.
    do
    {
        if (index >= kMaxRows)
        {
            return;
        }
    } while (!m_RowCount.compare_exchange_weak(index, index + 1, std::memory_order_acq_rel));
    qzdebugdraw_row& row = m_Rows[index];
    row.label = label;
    row.value = value;
    row.unit = unit;
}

// Works on the caller's list alone: the recorder's switches, limits and mutex play no part, so any
// locking is up to the caller.
qzdebugdraw_vertex* qzdebugdraw_AppendVertex(qzlist<qzdebugdraw_vertex, 4>& list, const qzdebugdraw_colour& colour,
                                             const float point[3])
{
    qzdebugdraw_vertex v;
    v.r = colour.r;
    v.g = colour.g;
    v.b = colour.b;
    v.a = colour.a;
    v.x = point[0];
    v.y = point[1];
    v.z = point[2];
    return list.PushBack(v);
}

void qzdebugdraw_Line(const qzvector3d& a, const qzvector3d& b, const qzdebugdraw_colour& colour)
{
    qzdebugdraw::Get().AppendLine(a, b, colour);
}

void qzdebugdraw_Rectangle(const qzvector3d& centre, const qzvector3d& a, const qzvector3d& b,
                           const qzdebugdraw_colour& colour)
{
    // (−,−)–(−,+), (+,−)–(+,+), (−,−)–(+,−), (−,+)–(+,+)
    static constexpr double kSigns[8][2] = {{-0.5, -0.5}, {-0.5, 0.5}, {0.5, -0.5}, {0.5, 0.5},
                                            {-0.5, -0.5}, {0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}};
    // Each pair of entries is one edge. With a = (2, 0, 0) and b = (0, 4, 0) around the origin,
    // the first edge runs from (-1, -2, 0) to (-1, 2, 0).
    for (const auto& s : kSigns)
    {
        ShapeVertex(Combine(centre, a, s[0], b, s[1]), colour);
    }
}

void qzdebugdraw_Circle(const qzvector3d& centre, const qzvector3d& u, const qzvector3d& v,
                        const qzdebugdraw_colour& colour)
{
    // Nineteen angles for 18 segments: the last is a full turn, so i + 1 needs no wrap and the
    // ring closes. The outline is round only if u and v are perpendicular and equally long;
    // otherwise it is an ellipse.
    double cosines[19];
    double sines[19];
    for (int i = 0; i < 19; ++i)
    {
        const double phi = i * (std::numbers::pi / 9.0);
        cosines[i] = std::cos(phi);
        sines[i] = std::sin(phi);
    }
    for (int i = 0; i < 18; ++i)
    {
        ShapeVertex(Combine(centre, u, cosines[i], v, sines[i]), colour);
        ShapeVertex(Combine(centre, u, cosines[i + 1], v, sines[i + 1]), colour);
    }
}

void qzdebugdraw_Box(const qzvector3d& centre, const qzvector3d& a, const qzvector3d& b, const qzvector3d& c,
                     const qzdebugdraw_colour& colour)
{
    // Four edges along c, then four along b, then four along a; signs of (a, b, c) for both ends.
    // clang-format off
    static constexpr int kEdges[12][6] = {
        {-1, -1, -1, -1, -1, 1}, {-1, 1, -1, -1, 1, 1}, {1, -1, -1, 1, -1, 1}, {1, 1, -1, 1, 1, 1},
        {-1, -1, -1, -1, 1, -1}, {-1, -1, 1, -1, 1, 1}, {1, -1, -1, 1, 1, -1}, {1, -1, 1, 1, 1, 1},
        {-1, -1, -1, 1, -1, -1}, {-1, 1, -1, 1, 1, -1}, {-1, -1, 1, 1, -1, 1}, {-1, 1, 1, 1, 1, 1},
    };
    // clang-format on
    for (const auto& e : kEdges)
    {
        for (int end = 0; end < 2; ++end)
        {
            // The first three signs of an edge belong to its start and the last three to its end.
            const int* s = e + 3 * end;
            const qzvector3d ab = Combine(centre, a, 0.5 * s[0], b, 0.5 * s[1]);
            // Combine adds two vectors at a time, so c goes in with a second call whose last term
            // is zero.
            ShapeVertex(Combine(ab, c, 0.5 * s[2], c, 0.0), colour);
        }
    }
}

void qzdebugdraw_Text(const qzstring& label, double value, const qzstring& unit)
{
    qzdebugdraw::Get().AppendRow(label, value, unit);
}
