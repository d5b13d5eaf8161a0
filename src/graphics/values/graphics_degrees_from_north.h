#pragma once
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// Turns an angle counter-clockwise from east (rad) into a compass bearing clockwise from north (degrees, in
// (0, 360] near north). Owned by its model; the scene's thread.
class graphics_degrees_from_north : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_degrees_from_north, qzgraphics, "graphics_degrees_from_north");

    qztype& GetObjectType() const override;

    // 90 when Input is unbound.
    double GetOutput() const;

    qzgetinput<double> m_Input; // rad
};
