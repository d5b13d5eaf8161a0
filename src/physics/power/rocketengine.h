#pragma once
#include "physics/power/qzthrustengine.h"

// A rocket: thrust proportional to the throttle (0..1), without lag, with the turbine's vectoring. Its spool
// fraction stays 0.
// Owned by its model; compute thread during the step, the simulator's thread for messages.
class rocketengine : public qzthrustengine
{
public:
    QZ_DECLARE_COMPONENT(rocketengine, qzuniverse, "rocketengine");

    ~rocketengine() override = default;

    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;

    // The throttle fraction its thrust follows, 0..1.
    double GetThrottleFraction() const;
};
