#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/threads/qzmessagepumpid.h"
#include "core/types/qzgetinput.h"
#include "graphics/bodies/graphics_lighted.h"

// Turns its geometries about a hinge by a deflection (control surfaces, doors, gear legs): base × offset × H,
// H the rotation by −deflection × AngleMax about Axis through Pivot. The base is another node's transform when
// Graphics names one, else the body pose. Publishes H as Output. Owned by its model; the scene's thread.
class hingedbodygraphics : public graphics_lighted
{
public:
    QZ_DECLARE_TYPE(hingedbodygraphics, graphics_lighted, "hingedbodygraphics");

    qztype& GetObjectType() const override;
    // The deflection message first (8 bytes; a shorter one is taken but not read), then the pose.
    bool HandleMessage(const qzgraphics_message& message) override;
    void AfterLoading() override;
    void UpdateTransform() override;
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    // The hinge rotation alone, for the current deflection.
    qzmatrix4d GetHinge() const;

    qzmessagepumpid m_AngleID;
    qzvector3d m_Axis{0.0, 0.0, 1.0}; // unit after loading
    qzvector3d m_Pivot;               // m
    double m_Deflection = 0.0;        // last message value
    double m_AngleMax = 1.0;          // rad at deflection 1
    qzvector3d m_Shift;               // m
    qzgraphics* m_Graphics = nullptr; // not owned; the node this one hangs on
    qzgetinput<double> m_InputAngle;  // replaces the message when bound
};
