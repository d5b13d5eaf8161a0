#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct qzvector3d;

// Line colour, red, green, blue and alpha in 0..1.
struct qzdebugdraw_colour
{
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// One vertex of a debug line as the scene draws it (32 bytes): colour, position, and w fixed at 1.
struct qzdebugdraw_vertex
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// One text row of the debug overlay.
struct qzdebugdraw_row
{
    qzstring label;
    double value = 0.0;
    qzstring unit;
};

// The process-wide recorder of debug lines and text rows that the physics code draws while debug drawing
// is on. Lines are recorded only while both switches are on (the user's setting and the first-group window
// of the physics step); the vertex lists are guarded by the mutex. The switches, the limit test and the rows
// take no lock; they are atomics so that a recorder racing the hand-over reads a whole value, never a torn
// one. Two consecutive vertices form one line.
class qzdebugdraw
{
public:
    static constexpr uint32_t kMaxLineVertices = 4094;  // a line is recorded while fewer are queued
    static constexpr uint32_t kMaxShapeVertices = 4095; // a shape vertex is recorded while fewer are queued
    static constexpr uint32_t kMaxRows = 128;

    static qzdebugdraw& Get(); // made on first use, never destroyed

    void SetOn(bool on) { m_On.store(on, std::memory_order_relaxed); } // the user's setting, copied once a frame

    bool IsOn() const { return m_On.load(std::memory_order_relaxed); }

    // On while the first group is stepped.
    void SetRecording(bool recording) { m_Recording.store(recording, std::memory_order_relaxed); }

    bool IsRecording() const { return m_Recording.load(std::memory_order_relaxed); }

    bool IsDrawing() const { return IsOn() && IsRecording(); }

    void ClearLines(); // under the mutex; keeps the storage
    void ClearRows();

    // Once a frame: while shown, the lines recorded since the last frame become the ones drawn; once hidden, the
    // drawn ones go too. Either way recording starts over and the rows are emptied. Lines under the mutex.
    void PresentFrame(bool shown);
    // Copies the lines to draw under the mutex; false when memory ran out (the copy is then empty).
    bool CopyDrawVertices(qzlist<qzdebugdraw_vertex>& out) const;

    uint64_t GetVertexCount() const; // under the mutex
    // Copies the queued vertices under the mutex; false when memory ran out (the copy is then empty).
    bool CopyVertices(qzlist<qzdebugdraw_vertex>& out) const;

    uint32_t GetRowCount() const { return m_RowCount.load(std::memory_order_acquire); }

    const qzdebugdraw_row& GetRow(uint32_t i) const { return m_Rows[i]; } // i < GetRowCount()

    // Appends one vertex when both switches are on and fewer than limit vertices are queued.
    void AppendVertex(const qzvector3d& p, const qzdebugdraw_colour& colour, uint64_t limit);
    // Appends both vertices under one hold of the mutex; the switches and the limit are tested before it.
    void AppendLine(const qzvector3d& a, const qzvector3d& b, const qzdebugdraw_colour& colour);
    void AppendRow(const qzstring& label, double value, const qzstring& unit);

private:
    qzdebugdraw() = default;

    mutable std::mutex m_Mutex;
    qzlist<qzdebugdraw_vertex, 4> m_Vertices;     // being recorded; guarded by m_Mutex
    qzlist<qzdebugdraw_vertex, 4> m_DrawVertices; // of the last presented frame; guarded by m_Mutex
    bool m_WasShown = false;                      // shown at the last PresentFrame
    std::atomic<uint64_t> m_QueuedCount{0};       // count of m_Vertices, for the limit test outside the lock
    qzdebugdraw_row m_Rows[kMaxRows];
    std::atomic<uint32_t> m_RowCount{0};
    std::atomic<bool> m_On{false};
    std::atomic<bool> m_Recording{false};
};

// Appends one vertex to a line list of the caller's own (the scene's), colour and position as given and w 1;
// a full list grows to capacity × 3/2 + 4. Returns the new vertex, or nullptr when memory ran out.
qzdebugdraw_vertex* qzdebugdraw_AppendVertex(qzlist<qzdebugdraw_vertex, 4>& list, const qzdebugdraw_colour& colour,
                                             const float point[3]);

// The drawing calls of the physics code. Points and vectors in scene coordinates (m); a line, shape vertex or
// row that does not fit is dropped without a message.
void qzdebugdraw_Line(const qzvector3d& a, const qzvector3d& b, const qzdebugdraw_colour& colour);
// The outline with corners centre ± a/2 ± b/2.
void qzdebugdraw_Rectangle(const qzvector3d& centre, const qzvector3d& a, const qzvector3d& b,
                           const qzdebugdraw_colour& colour);
// 18 segments through centre + u·cos φ + v·sin φ, φ in steps of 20 degrees.
void qzdebugdraw_Circle(const qzvector3d& centre, const qzvector3d& u, const qzvector3d& v,
                        const qzdebugdraw_colour& colour);
// The twelve edges of the box with corners centre ± a/2 ± b/2 ± c/2.
void qzdebugdraw_Box(const qzvector3d& centre, const qzvector3d& a, const qzvector3d& b, const qzvector3d& c,
                     const qzdebugdraw_colour& colour);
// One row {label, value, unit} unless kMaxRows are queued; tests no switch and takes no lock.
void qzdebugdraw_Text(const qzstring& label, double value, const qzstring& unit);
