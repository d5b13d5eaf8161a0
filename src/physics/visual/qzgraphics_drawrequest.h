#pragma once
#include "core/numerics/qzvector4d.h"

// What the scene hands a visual node just before drawing it: the values of the node's scene model, written by
// the scene and read by the node types. Drawing thread.
struct qzgraphics_drawrequest
{
    qzvector4d centre_and_scaling{0.0, 0.0, 0.0, 1.0}; // m for the centre, the scaling unitless
};
