#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "graphics/bodies/graphics_lighted.h"

#include <cstdint>

// One arm of a scissor (torsion) link: Joint0 sits on one visual node, Joint1 on another, and the knee where the
// two arms meet is solved each frame from the arm lengths, in the plane across the hinge axis. AttachTo 0 draws
// the arm from Joint0 to the knee, 1 the arm from Joint1; two nodes with the same joints make the whole link. The
// world matrix is the arm's frame times the inverse rest frame (kept in m_LocalTransform). Owned by its model; the
// scene's thread.
class torsionlinkgraphics : public graphics_lighted
{
public:
    QZ_DECLARE_TYPE(torsionlinkgraphics, graphics_lighted, "torsionlinkgraphics");

    qztype& GetObjectType() const override;
    // Arm lengths and the hinge axis from the (scaled) joints, then the rest frame and its inverse. Joints in one
    // line (no hinge axis), a missing node or a singular rest frame leave the node at its rest placement.
    void AfterLoading() override;
    // Knee, arm frame × inverse rest frame, then the lighted per-frame step. Nothing is done while unlinked.
    void UpdateTransform() override;
    // Hidden while either node pointer is unresolved.
    bool BeforeDraw(const qzgraphics_drawrequest& request) override;
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    // The knee from the current world matrices of both nodes. Anchors beyond the arms' reach put the knee on their
    // line; false, knee untouched, when the anchors coincide or the hinge axis runs along their line.
    bool ComputeKnee(const qzmatrix4d& a, const qzmatrix4d& b, qzvector3d& knee) const;

    double GetLength0() const { return m_Length0; }

    double GetLength1() const { return m_Length1; }

    const qzmatrix4d& GetInverseRestFrame() const { return m_LocalTransform; }

    qzgraphics* m_Graphics0 = nullptr; // carries Joint0
    qzgraphics* m_Graphics1 = nullptr; // carries Joint1
    qzvector3d m_Joint0;               // model coordinates at rest
    qzvector3d m_Joint1{0.0, 0.0, 1.0};
    qzvector3d m_Joint2{0.0, 0.0, 2.0}; // the knee at rest
    qzvector3d m_Axis{0.0, 1.0, 0.0};   // replaced after loading by the normal of the joints' plane
    uint32_t m_AttachTo = 0;

private:
    // The arm's frame: x towards the knee, y across the hinge, z completing; false, frame untouched, when degenerate.
    bool ArmFrame(const qzvector3d& anchor, const qzvector3d& knee, const qzvector3d& axis, qzmatrix4d& frame) const;

    double m_Length0 = 0.0;
    double m_Length1 = 0.0;
    bool m_HasRest = false; // false: no hinge axis, or the rest frame was singular
};
