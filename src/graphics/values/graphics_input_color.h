#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/threads/qzmessagepumpid.h"
#include "physics/visual/qzgraphics.h"

// Holds the last value of one model message and offers Color scaled by it (a brightness, a lamp's level). Owned by
// its model; the scene's thread.
class graphics_input_color : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_input_color, qzgraphics, "graphics_input_color");

    qztype& GetObjectType() const override;
    // Takes the first float64 of its message (8 bytes; a shorter payload is taken but not stored).
    bool HandleMessage(const qzgraphics_message& message) override;

    qzvector3d GetOutput() const { return {m_Color.x * m_Value, m_Color.y * m_Value, m_Color.z * m_Value}; }

    qzmessagepumpid m_InputID;
    double m_Value = 0.0; // last message value
    qzvector3d m_Color{1.0, 1.0, 1.0};
};
