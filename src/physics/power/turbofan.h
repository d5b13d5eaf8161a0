#pragma once
#include "core/types/qzgetinput.h"
#include "physics/power/qzgasturbine.h"

// A two-spool turbofan: the fan on the low-pressure spool feeds a bypass nozzle and the high-pressure compressor;
// combustor, high- and low-pressure turbines feed the core nozzle. A governor meters fuel to hold the low-pressure
// spool at a speed the power lever sets, within combustor temperature limits. Both nozzles' thrust, scaled by
// MaximumThrust/17500 and reversed by the reverser, pushes the body along the engine axis. Owned by its model;
// compute thread.
class turbofan : public qzgasturbine
{
public:
    QZ_DECLARE_COMPONENT(turbofan, qzuniverse, "turbofan");

    static constexpr double kCoreNozzleArea = 0.08;     // m²
    static constexpr double kBypassNozzleArea = 0.13;   // m²
    static constexpr double kReferenceThrust = 17500.0; // N: MaximumThrust at which the cycle's thrust applies as is
    static constexpr double kHottest = 1234.0;          // K, combustor exit
    static constexpr double kCoolest = 702.7;           // K, combustor exit

    turbofan();
    ~turbofan() override = default;

    void Compute(double t) override;

    double GetN1() const override { return m_LowSpeed * 0.0005; }

    double GetN2() const override { return m_HighSpeed * 0.0003225806451612903; }

    double GetCommand() const { return m_Command; } // rad/s, the governor's low-pressure speed command

    double GetFuelValue() const { return m_FuelValue; } // the governor's fuel-to-air value of the last Compute

    // The fan's and low-pressure turbine's efficiencies at a low-pressure speed: linear in it, at most 1.
    static double FanEfficiency(double lowSpeed);
    static double LowTurbineEfficiency(double lowSpeed);

private:
    qzgetinput<double> m_ThrustReverseControl;
    double m_FuelValue = 0.0;
};
