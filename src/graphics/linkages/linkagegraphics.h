#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "graphics/bodies/graphics_lighted.h"

#include <cstdint>

// A push rod, strut or spring drawn between a joint on one visual node and a joint on another, following both
// nodes' world matrices: hung at Joint0 (AttachTo 0, and any value but 1 and 2), at Joint1 (1), or stretched
// between both (2). The mesh is modelled at rest, so the world matrix is the current frame times the inverse of
// the rest frame (kept in m_LocalTransform). Owned by its model; the scene's thread.
class linkagegraphics : public graphics_lighted
{
public:
    QZ_DECLARE_TYPE(linkagegraphics, graphics_lighted, "linkagegraphics");

    qztype& GetObjectType() const override;
    // The up vector from the (scaled) joints, then the rest frame from the linked nodes' matrices as they are now
    // and its inverse. Without both nodes, or with a singular rest frame, the node stays at its rest placement.
    void AfterLoading() override;
    // Frame × inverse rest frame; the lighting values are left as they are. Nothing is done while unlinked.
    void UpdateTransform() override;
    // Hidden while either node pointer is unresolved.
    bool BeforeDraw(const qzgraphics_drawrequest& request) override;
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    // The link frame from the world matrices of the first and second node: x along the link (unit, or the whole
    // joint-to-joint vector when stretched), y the up vector made perpendicular, z the side. False, frame untouched,
    // when the joints coincide or the link runs along the up vector.
    bool ComputeFrame(const qzmatrix4d& a, const qzmatrix4d& b, qzmatrix4d& frame) const;

    const qzvector3d& GetUp() const { return m_Up; }

    const qzmatrix4d& GetInverseRestFrame() const { return m_LocalTransform; }

    qzgraphics* m_Graphics0 = nullptr; // carries Joint0
    qzgraphics* m_Graphics1 = nullptr; // carries Joint1
    qzvector3d m_Joint0;               // model coordinates at rest
    qzvector3d m_Joint1{0.0, 0.0, 1.0};
    uint32_t m_AttachTo = 0;

private:
    qzvector3d m_Up{0.0, 1.0, 0.0};
    bool m_HasRest = false; // false: the rest frame was missing or singular
};
