#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

// Air-data sensor: samples the air at its probe point, the origin of the model's definition frame carried rigidly
// with Body, and publishes pressures, airflow angles (as sines), Mach number and the speeds and wind at the body.
// Every reading is computed when it is read and makes its own wind query at the time of the latest SetStates.
// Owned by its model; compute thread. Without a Body every reading is 0.
class pitot_tube : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(pitot_tube, qzuniverse, "pitot_tube");

    static qztype& GetType() { return qztype::Get<pitot_tube>(); }

    void SetStates(double t, const double* y) override; // keeps t for the wind queries; no state of its own
    // Makes X0 and Y0 unit in place and takes them and the probe point into the body frame; warns once when Body
    // names no rigid body or an axis has no length.
    void Initialise() override;

    double GetStaticPressure() const;      // Pa
    double GetTotalPressure() const;       // Pa, static plus the dynamic pressure along the probe axis
    double GetTotalEnergyPressure() const; // Pa, static minus that dynamic pressure
    double GetSideSlip() const;            // m/s, airflow across the probe axis
    double GetAngleOfAttack() const;       // sine; against the body's z axis, 0 below 1 m/s of airflow
    double GetMachNumber() const;
    double GetSideslipAngle() const; // sine, along the probe's Y axis
    double GetGroundSpeed() const;   // m/s, horizontal speed of the body
    double GetTrueAirspeed() const;  // m/s, horizontal speed of the body through the air
    double GetWindSpeed() const;     // m/s, at the body
    double GetWindDirection() const; // rad in [0, 2π) from x̂ toward ŷ; 0 below 0.1 m/s of horizontal wind

    void SetBody(rigidbody* body) { m_Body = body; }

    const qzvector3d& GetX0() const { return m_X0; }

    const qzvector3d& GetY0() const { return m_Y0; }

private:
    // The air at the probe point, in the world frame.
    struct Sample
    {
        qzvector3d airflow; // u, m/s: the probe's velocity through the air
        double density;     // kg/m³
        double pressure;    // Pa
    };

    qzvector3d GetProbeOffset() const; // r, m, world, from the body's position
    Sample GetSample() const;
    double GetDynamicPressure(const Sample& sample) const; // d⁺, Pa: the ram pressure along the probe axis, ≥ 0
    qzvector3d GetBodyAirflow() const;                     // v − w at the body's centre

    rigidbody* m_Body = nullptr; // not owned
    qzvector3d m_X0 = {1.0, 0.0, 0.0};
    qzvector3d m_Y0 = {0.0, 1.0, 0.0};
    qzvector3d m_ProbePoint; // r_b, m, body frame
    qzvector3d m_AxisX;      // X_b, body frame
    qzvector3d m_AxisY;      // Y_b, body frame
    double m_Time = 0.0;     // s
};
