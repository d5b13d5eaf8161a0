#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// Output = R × InputTransform, R the turn by −InputAngle (rad) about Axis through Pivot; R alone while the
// transform is unbound. Chains of these place the needles and dials of instruments. Owned by its model; the scene's
// thread.
class graphics_rotation : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_rotation, qzgraphics, "graphics_rotation");

    qztype& GetObjectType() const override;
    // Makes Axis unit length; a zero one is warned about and turns nothing.
    void AfterLoading() override;
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    qzmatrix4d GetOutput() const;

    qzgetinput<double> m_InputAngle;
    qzgetinput<qzmatrix4d> m_InputTransform;
    qzvector3d m_Axis{1.0, 0.0, 0.0}; // unit after loading
    qzvector3d m_Pivot;               // m
};
