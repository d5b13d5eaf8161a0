#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "graphics/bodies/bendingbodygraphics.h"

// The bending body with a bending plane through BendingCenter, normal to BendingAxis × BendingDirection, and a
// displacement along BendingDirection scaled by another node's value. All its patches get the standard bending
// shaders. Owned by its model; the scene's thread, its callbacks the drawing thread.
class bendingbody2graphics : public bendingbodygraphics
{
public:
    QZ_DECLARE_TYPE(bendingbody2graphics, graphics_lighted, "bendingbody2graphics");

    qztype& GetObjectType() const override;
    void SetUp(const qzstring& modelFolder) override;
    void UpdateTransform() override;

    qzgetinput<double> m_InputBending;
    qzvector3d m_BendingAxis{1.0, 0.0, 0.0};
    qzvector3d m_BendingCenter;
    qzvector3d m_BendingDirection{0.0, 0.0, 1.0}; // not normalised: its length scales the displacement
};
