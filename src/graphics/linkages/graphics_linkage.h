#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

#include <cstdint>

// A rigid link (push rod) between two joints that other transforms move: Output carries the rod from its rest pose
// onto the moved joints, hung at Joint0 (AttachTo 0, and any value but 1 and 2), at Joint1 (1), or stretched between
// both (2). Owned by its model; the scene's thread.
class graphics_linkage : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_linkage, qzgraphics, "graphics_linkage");

    qztype& GetObjectType() const override;
    // The up vector and the rest placement from the scaled joints and the inputs' current values; joints that
    // coincide are warned about and leave the output the identity.
    void AfterLoading() override;
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    // The rod's current placement: x along it, y its up vector made perpendicular, z the side; at the attached
    // joint or midway. False, placement untouched, when the joints coincide or the rod runs along its up vector.
    bool GetPlacement(qzmatrix4d& placement) const;
    // Placement × inverse rest placement; the identity when there is no placement.
    qzmatrix4d GetOutput() const;

    const qzvector3d& GetUp() const { return m_Up; }

    qzgetinput<qzmatrix4d> m_InputTransform0; // moves Joint0; the identity while unbound
    qzgetinput<qzmatrix4d> m_InputTransform1; // moves Joint1; the identity while unbound
    qzvector3d m_Joint0;                      // m
    qzvector3d m_Joint1{0.0, 0.0, 1.0};       // m
    uint32_t m_AttachTo = 0;

private:
    qzvector3d m_Up{0.0, 1.0, 0.0}; // perpendicular to the rest rod, set after loading
    qzmatrix4d m_InverseRest;       // identity when the rest placement is missing or singular
};
