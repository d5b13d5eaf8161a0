#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/threads/qzmessagepumpid.h"
#include "graphics/bodies/graphics_lighted.h"

// Slides its geometries along an axis by a value (−1 gives Pos0, +1 Pos1, linear beyond): base × local × T. The
// axis is not normalised, so its length scales the travel. Owned by its model; the scene's thread.
class movinggraphics : public graphics_lighted
{
public:
    QZ_DECLARE_TYPE(movinggraphics, graphics_lighted, "movinggraphics");

    qztype& GetObjectType() const override;
    // The value message first (8 bytes; a shorter one is taken but not read), then the pose.
    bool HandleMessage(const qzgraphics_message& message) override;
    void AfterLoading() override;
    void UpdateTransform() override;
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    qzmessagepumpid m_AngleID;
    qzvector3d m_Axis{0.0, 0.0, 1.0};
    double m_Value = 0.0;             // last message value
    double m_Pos0 = 0.0;              // m of travel at −1
    double m_Pos1 = 1.0;              // m of travel at +1
    qzgraphics* m_Graphics = nullptr; // not owned; the node this one hangs on
};
