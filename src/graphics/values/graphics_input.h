#pragma once
#include "core/threads/qzmessagepumpid.h"
#include "physics/visual/qzgraphics.h"

// Holds the last value of one model message and offers it as Output = value × Scaling + Offset. A source of the
// value graph. Owned by its model; the scene's thread.
class graphics_input : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_input, qzgraphics, "graphics_input");

    qztype& GetObjectType() const override;
    // Takes the first float64 of its message (8 bytes; a shorter payload is taken but not stored).
    bool HandleMessage(const qzgraphics_message& message) override;
    bool HandleValue(uint32_t id, double value) override;

    double GetOutput() const { return m_Value * m_Scaling + m_Offset; }

    qzmessagepumpid m_InputID;
    double m_Value = 0.0; // last message value
    double m_Scaling = 1.0;
    double m_Offset = 0.0;
};
