#pragma once
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// A staircase of whole steps of Input / Scale, each step rising linearly over the last Range of its interval (a
// counter wheel that flips to the next digit). Owned by its model; the scene's thread.
class graphics_ramp : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_ramp, qzgraphics, "graphics_ramp");

    qztype& GetObjectType() const override;

    double GetOutput() const;

    qzgetinput<double> m_Input;
    double m_Scale = 1.0;
    double m_Range = 0.1;
};
