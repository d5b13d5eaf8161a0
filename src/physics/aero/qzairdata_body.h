#pragma once
#include "core/numerics/qzvector3d.h"

// What the air data reads of the body it follows: the body that the model's telemetry component refers to.
// Implemented by whoever holds that body and handed to the model's aircraft component.
// A model without such a body has no stall logic, which is the state of a model without stalling wings.
class qzairdata_body
{
public:
    virtual ~qzairdata_body() = default;

    // Velocity in m/s and the body's second and third axes (unit vectors), all in world coordinates.
    virtual void GetAirDataMotion(qzvector3d& velocity, qzvector3d& axisY, qzvector3d& axisZ) const = 0;
};
