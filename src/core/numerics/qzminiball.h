#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"

#include <cstdint>

// Smallest sphere enclosing a point set in three dimensions, by B. Gärtner's move-to-front algorithm with
// pivoting (Miniball). Points with a non-finite coordinate are passed over. One solver runs one computation at
// a time and may be reused; it keeps 512 list nodes inside itself, so small sets need no heap. Any thread.
class qzminiball
{
public:
    static constexpr uint32_t kInlineNodes = 512;
    static constexpr double kPivotTolerance = 2.220446049250313e-11; // relative excess a new pivot must exceed
    static constexpr double kPushTolerance = 4.930380657631324e-32;  // 2^-104: smallest relative support weight

    qzminiball() = default;
    qzminiball(const qzminiball&) = delete;
    qzminiball& operator=(const qzminiball&) = delete;
    ~qzminiball();

    // Without a finite point the centre is 0 and the squared radius -1.
    void Compute(const qzvector3d* points, uint64_t count);
    void Compute(const qzvector3f* points, uint64_t count);
    // Point i is floats[i * stride + offset] and the two floats after it (the positions of a vertex array; stride
    // and offset counted in floats). The caller keeps every such triple inside its array.
    void Compute(const float* floats, uint64_t count, uint64_t stride, uint64_t offset);

    const qzvector3d& GetCentre() const { return m_Centre; }

    double GetSquaredRadius() const { return m_SquaredRadius; } // m², -1 for an empty set

    double GetRadius() const; // m, 0 for an empty set

private:
    static constexpr int kMaxSupport = 4;

    struct node
    {
        uint32_t prev = 0;
        uint32_t next = 0;
        uint64_t point = 0; // index into the input
    };

    void Run(uint64_t count);
    qzvector3d GetPoint(uint64_t index) const;
    bool IsFinitePoint(uint64_t index) const;
    double GetExcess(const qzvector3d& p) const;
    bool Push(const qzvector3d& p);
    void MoveToFrontPass(uint32_t end);
    void MoveToFront(uint32_t index);
    void Unlink(uint32_t index);
    void LinkFront(uint32_t index);
    uint32_t NewNode(uint64_t point);

    // Input of the running computation: exactly one of the three is set.
    const qzvector3d* m_DoublePoints = nullptr;
    const qzvector3f* m_FloatPoints = nullptr;
    const float* m_StridedFloats = nullptr;
    uint64_t m_Stride = 3; // floats
    uint64_t m_Offset = 0; // floats

    // Support set: level k holds the ball through the first k + 1 support points.
    int m_SupportSize = 0;
    qzvector3d m_Q0;
    qzvector3d m_C[kMaxSupport];
    double m_R2[kMaxSupport] = {};
    qzvector3d m_V[kMaxSupport];
    double m_Z[kMaxSupport] = {};
    qzvector3d m_Centre;
    double m_SquaredRadius = -1.0;

    // Move-to-front list: node 0 is the list's end (a ring through it); m_SupportEnd marks the end of the
    // support part at the list's front.
    node* m_Nodes = m_InlineNodes;
    uint32_t m_NodeCount = 0;
    uint32_t m_NodeCapacity = kInlineNodes;
    uint32_t m_SupportEnd = 0;
    node m_InlineNodes[kInlineNodes];
};
