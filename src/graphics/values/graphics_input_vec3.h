#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/threads/qzmessagepumpid.h"
#include "physics/visual/qzgraphics.h"

// Holds the last vector of one model message and offers value × Scaling + Offset per component. Owned by its
// model; the scene's thread.
class graphics_input_vec3 : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_input_vec3, qzgraphics, "graphics_input_vec3");

    qztype& GetObjectType() const override;
    // Takes three float64 x, y, z (24 bytes; a shorter payload is taken but not stored).
    bool HandleMessage(const qzgraphics_message& message) override;

    qzvector3d GetOutput() const;

    qzmessagepumpid m_InputID;
    qzvector3d m_Value; // last message value
    double m_Scaling = 1.0;
    qzvector3d m_Offset;
};
