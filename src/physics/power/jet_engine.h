#pragma once
#include "physics/power/qzthrustengine.h"

// A full-size jet engine on a fixed thrust map over the spool fraction, the air density and the flight Mach number;
// the spool lags the throttle (0..1). The density is the one at the body the model's telemetry names (at its own
// body without one).
// Owned by its model; compute thread during the step, the simulator's thread for messages.
class jet_engine : public qzthrustengine
{
public:
    QZ_DECLARE_COMPONENT(jet_engine, qzuniverse, "jet_engine");

    ~jet_engine() override = default;

    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;

    // The throttle fraction its spool follows, 0..1.
    double GetThrottleFraction() const;

    // Air density at the telemetry's body (at its own body without one), kg/m³; 0 without either.
    double GetAirDensity() const;

    // The thrust map at the current spool fraction, N.
    double GetThrust(double density, double mach) const;
};
