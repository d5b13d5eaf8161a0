#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

class rigidbody;

// Landing-gear oleo strut between a point on each of two rigid bodies, acting along the line between them. Its
// gas force grows from ForceExtended to ForceCompressed with the square of the compression and hardens up to
// fourfold under fast compression through one continuous state, the compression as the gas has followed it
// (time constant 0.25 s); its damping blends from DampingExtended to DampingCompressed, and end stops beyond
// LimitLengthMin and LimitLengthMax push back with LimitSpring and LimitDamping. Without both bodies, or with the
// points closer than 0.001 m, it applies nothing; without a positive stroke (LimitLengthMax not above
// LimitLengthMin) only its end stops act. Owned by its model; compute thread during the physics step.
class oleo_pneumatic_damper : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(oleo_pneumatic_damper, qzuniverse, "oleo_pneumatic_damper");

    static qztype& GetType() { return qztype::Get<oleo_pneumatic_damper>(); }

    static constexpr double kMinLength = 0.001; // m; shorter has no direction to push along
    static constexpr double kGasRate = 4.0;     // 1/s, the gas follows the compression in 0.25 s
    static constexpr double kHardening = 4.0;   // gas force factor of a sudden full compression

    oleo_pneumatic_damper();

    void DescribeStates(int32_t* kinds) override; // one scalar state, driven by its own derivative
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override; // the gas state's rate
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // Stroke from the limits; logs a missing body or stroke once

    // The gas force at compression c with the gas state x, before damping and end stops, N.
    double GetGasForce(double c, double x) const;

    // The strut force of the last evaluation that acted, N; positive pushes the points apart.
    double GetForce() const { return m_Force; }

    double GetCompression() const { return m_Compression; }

    double GetGasState() const { return m_GasState; }

    double GetStroke() const { return m_Stroke; }

private:
    rigidbody* m_Body0 = nullptr;     // not owned
    rigidbody* m_Body1 = nullptr;     // not owned
    qzvector3d m_R0;                  // m, attachment on Body0, model coordinates
    qzvector3d m_R1;                  // m, attachment on Body1, model coordinates
    double m_LoadLength = 0.0;        // m, |R1 − R0|
    double m_Stroke = 1.0;            // m; LimitLengthMax − LimitLengthMin from Initialise on
    double m_LimitLengthMin = 0.0;    // m, fully compressed
    double m_LimitLengthMax = 0.0;    // m, fully extended
    double m_LimitSpring = 0.0;       // N/m, end stops
    double m_LimitDamping = 0.0;      // N s/m, end stops
    double m_ForceExtended = 0.0;     // N, gas force at full extension
    double m_ForceCompressed = 0.0;   // N, gas force at full compression
    double m_DampingExtended = 0.0;   // N s/m
    double m_DampingCompressed = 0.0; // N s/m
    double m_GasState = 0.0;          // x, 0 … 1, the continuous state
    double m_GasRate = 0.0;           // 1/s, dx/dt of the last evaluation
    qzvector3d m_Point0;              // m, R0 in Body0 coordinates
    qzvector3d m_Point1;              // m, R1 in Body1 coordinates
    double m_Compression = 0.0;       // c of the last evaluation that acted
    double m_Force = 0.0;             // N
};
