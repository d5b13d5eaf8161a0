#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector4d.h"
#include "core/threads/qzmessagepumpid.h"
#include "physics/visual/qzgraphics.h"

// A visual node that follows the pose of a model part: the part's position and orientation messages become the
// body transform. The base of the lit and moving node types. Owned by its model; the scene's per-frame thread.
class graphics_body : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_body, qzgraphics, "graphics_body");

    qztype& GetObjectType() const override;
    // Position, then orientation (so equal ids take the position); a payload shorter than its record is taken
    // by id but not read, since messages of remote models arrive here too.
    bool HandleMessage(const qzgraphics_message& message) override;
    // Keeps the scene model's centre and scaling for the shaders; always drawn.
    bool BeforeDraw(const qzgraphics_drawrequest& request) override;

    const qzmatrix4d& GetBodyTransform() const { return m_BodyTransform; }

    const qzvector4d& GetCentreAndScaling() const { return m_CentreAndScaling; }

    uint32_t GetPositionID() const { return m_PositionID.id; }

    uint32_t GetOrientationID() const { return m_OrientationID.id; }

    void SetMessageIDs(uint32_t position, uint32_t orientation)
    {
        m_PositionID.id = position;
        m_OrientationID.id = orientation;
    }

protected:
    qzmessagepumpid m_PositionID;
    qzmessagepumpid m_OrientationID;
    qzmatrix4d m_BodyTransform;                        // model part pose: rotation and translation (m)
    qzvector4d m_CentreAndScaling{0.0, 0.0, 0.0, 1.0}; // from the last draw request
};
