#pragma once
#include "physics/model/qzuniverse.h"

// Netto variometer: the vertical motion of the air at Body, followed with a one-second lag. Owned by its model;
// compute thread. Without a Body it stays at 0.
class netto_variometer : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(netto_variometer, qzuniverse, "netto_variometer");

    static qztype& GetType() { return qztype::Get<netto_variometer>(); }

    netto_variometer();

    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void Initialise() override; // warns once when Body names no rigid body

    double GetVerticalSpeed() const { return m_Body != nullptr ? m_AirClimb : 0.0; } // m/s, air rising

    void SetBody(rigidbody* body) { m_Body = body; }

private:
    double m_AirClimb = 0.0;     // s, m/s
    rigidbody* m_Body = nullptr; // not owned
};
