#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/threads/qzmessagepumpid.h"
#include "core/types/qzgetinput.h"
#include "graphics/bodies/graphics_lighted.h"

// Turns its geometries about an axis by an angle (wheels on an axle, rotating parts): body × offset × [input
// transform] × H, H the rotation by −angle about Axis through Pivot. Owned by its model; the scene's thread.
class rotatingbodygraphics : public graphics_lighted
{
public:
    QZ_DECLARE_TYPE(rotatingbodygraphics, graphics_lighted, "rotatingbodygraphics");

    qztype& GetObjectType() const override;
    // The angle message first (8 bytes; a shorter one is taken but not read), then the pose.
    bool HandleMessage(const qzgraphics_message& message) override;
    void AfterLoading() override;
    void UpdateTransform() override;
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    qzmessagepumpid m_AngleID;
    qzvector3d m_Axis{0.0, 0.0, 1.0};        // unit after loading
    qzvector3d m_Pivot;                      // m
    double m_Angle = 0.0;                    // rad, last message value
    qzvector3d m_Shift;                      // m
    qzgetinput<qzmatrix4d> m_InputTransform; // between the offset and the rotation when bound
};
