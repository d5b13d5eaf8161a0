#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class airfoil;
class rotorhead;

// The aerodynamic forces of one rotor blade, a body of its own laid out with X along the chord towards the leading
// edge, Y along the span and its origin at mid-span. Seven stations take their pitch and inflow from the rotor
// head, keep a lagged attached-flow weight each (2 ms) and put lift and drag on the blade, the pitching moments on
// Flybar, and their share into the head's sums. Without Body, RotorHead or Airfoil it does nothing.
// Owned by its model; compute thread during the step.
class bladeforce : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(bladeforce, qzuniverse, "bladeforce");

    static constexpr int32_t kStationCount = 7;
    static constexpr int32_t kStateCount = 8;        // the stations' weights and one that never changes
    static constexpr double kStationStep = 0.166666; // of BladeLength between stations, as the blade data assume
    static constexpr double kWeightRate = 500.0;     // 1/s: the attached-flow weights follow the flow in 2 ms

    // Points Airfoil at the class's default section and narrows that section's attached and stall bands to 0.1.
    bladeforce();

    static qztype& GetType() { return qztype::Get<bladeforce>(); }

    // The class's own section for blades whose definition names none; lives until exit.
    static airfoil& GetDefaultAirfoil();

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // the blade's azimuth on the rotor; warns once when a reference is missing

    // m along Y of the body: BladeLength · 0.166666 · (k − 3).
    double GetStationOffset(int32_t k) const { return m_BladeLength * kStationStep * (k - 3); }

    double GetWeight(int32_t k) const { return m_Weights[k]; }

    double GetAzimuth1() const { return m_Azimuth1; }

    double GetAzimuth2() const { return m_Azimuth2; }

    bool IsInert() const { return m_Inert; }

    void SetReferences(rigidbody* body, rotorhead* head, airfoil* section, rigidbody* flybar);

private:
    rigidbody* m_Body = nullptr;      // not owned: the blade
    rotorhead* m_RotorHead = nullptr; // not owned
    double m_BladeArea = 0.04;        // m²
    double m_BladeLength = 0.5;       // m
    airfoil* m_Airfoil = nullptr;     // not owned; the class's static default until the definition names one
    rigidbody* m_Flybar = nullptr;    // not owned: takes the pitching moments

    double m_Azimuth1 = 0.0; // Y_b · X_R at Initialise
    double m_Azimuth2 = 0.0; // Y_b · Y_R at Initialise
    double m_Weights[kStateCount] = {};
    double m_WeightRates[kStateCount] = {}; // 1/s, of the last Compute
    bool m_Inert = false;
};
