#pragma once
#include "core/threads/qzmessagepumpid.h"
#include "physics/visual/qzgraphics.h"

// Turns the last orientation of one model message into a heading (rad, in [−π/2, 3π/2)): the angle of the
// rotated x axis in the horizontal plane, less π/2. Computed when the message arrives. Owned by its model; the
// scene's thread.
class graphics_input_orientation : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_input_orientation, qzgraphics, "graphics_input_orientation");

    qztype& GetObjectType() const override;
    // Takes a quaternion w, x, y, z of float64 (32 bytes; a shorter payload is taken but not read).
    bool HandleMessage(const qzgraphics_message& message) override;

    double GetOutput() const { return m_Heading; }

    // The heading of the quaternion {w, x, y, z}; normalised first unless it is zero.
    static double HeadingOf(const double (&q)[4]);

    qzmessagepumpid m_InputID;
    double m_Heading = 0.0; // rad
};
