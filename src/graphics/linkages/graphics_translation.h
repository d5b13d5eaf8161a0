#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// Output = the shift by Input along Axis (m) × InputTransform; the shift alone while the transform is unbound.
// Owned by its model; the scene's thread.
class graphics_translation : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_translation, qzgraphics, "graphics_translation");

    qztype& GetObjectType() const override;
    // Makes Axis unit length; a zero one is warned about and moves nothing.
    void AfterLoading() override;

    qzmatrix4d GetOutput() const;

    qzgetinput<double> m_Input; // m
    qzgetinput<qzmatrix4d> m_InputTransform;
    qzvector3d m_Axis{1.0, 0.0, 0.0}; // unit after loading
};
