#pragma once
#include "physics/model/qzuniverse.h"

// Thermometer at Body: the standard atmosphere's temperature there, followed at the rate TimeConstant (1/s; the
// default 0.1 lags by 10 s). Resetting the model sets it to the air's temperature at once. Owned by its model;
// compute thread. Without a Body it reads 0.
class temperature_sensor : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(temperature_sensor, qzuniverse, "temperature_sensor");

    static qztype& GetType() { return qztype::Get<temperature_sensor>(); }

    temperature_sensor();

    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void Initialise() override; // warns once when Body names no rigid body
    void AfterReset() override;

    double GetTemperature() const { return m_Body != nullptr ? m_Temperature : 0.0; } // K

    void SetBody(rigidbody* body) { m_Body = body; }

private:
    rigidbody* m_Body = nullptr;  // not owned
    double m_Temperature = 288.0; // T, K
    double m_TimeConstant = 0.1;  // 1/s, the rate of the lag
};
