#pragma once
#include "physics/power/qzthrustengine.h"

// A model jet turbine: thrust MaximumThrust·s² along the body's axis, falling linearly with the airspeed along it
// (zero at 300 m/s), deflected by the two vectoring commands; the spool fraction s lags the throttle (−1..1).
// Owned by its model; compute thread during the step, the simulator's thread for messages.
class turbine : public qzthrustengine
{
public:
    QZ_DECLARE_COMPONENT(turbine, qzuniverse, "turbine");

    ~turbine() override = default;

    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;

    // The throttle fraction its spool follows, 0..1.
    double GetThrottleFraction() const;
};
