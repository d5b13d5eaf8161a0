#pragma once
#include "physics/model/qzuniverse.h"

// Turn coordinator: Body's yaw rate mixed with a quarter of its roll rate, as a gyro tilted 30° back reads them,
// lagged by one second. Owned by its model; compute thread. Without a Body it reads 0.
class turn_coordinator : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(turn_coordinator, qzuniverse, "turn_coordinator");

    static qztype& GetType() { return qztype::Get<turn_coordinator>(); }

    turn_coordinator();

    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void Initialise() override; // warns once when Body names no rigid body

    double GetRateOfTurn() const { return m_Body != nullptr ? m_Rate : 0.0; } // rad/s

    void SetBody(rigidbody* body) { m_Body = body; }

private:
    rigidbody* m_Body = nullptr; // not owned
    double m_Rate = 0.0;         // s, rad/s
};
