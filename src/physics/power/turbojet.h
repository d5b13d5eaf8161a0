#pragma once
#include "physics/power/qzgasturbine.h"

// A single-spool turbojet: compressor, combustor and turbine on one spool and one propelling nozzle whose thrust
// pushes the body along the engine axis. Fuel follows a spool-speed law with exhaust-temperature limits. The
// low-pressure spool of the frame does not exist: its speed stays at 500 rad/s. Owned by its model; compute thread.
class turbojet : public qzgasturbine
{
public:
    QZ_DECLARE_COMPONENT(turbojet, qzuniverse, "turbojet");

    static constexpr double kDesignSpeed = 3000.0; // rad/s, the spool's reference speed
    static constexpr double kNozzleArea = 0.0855;  // m²

    turbojet();
    ~turbojet() override = default;

    void Compute(double t) override;
    void Initialise() override;

protected:
    void FollowAssignedStates() override;

public:
    double GetN1() const override { return m_LowSpeed * 0.0005; }

    double GetN2() const override { return m_HighSpeed * 0.0003333333333333333; }
};
