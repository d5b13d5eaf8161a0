#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

// Airspeed indicator: the speed that gives the pitot's dynamic pressure TotalPressure − StaticPressure in air of
// sea-level density, 1.225 kg/m³. A gauge without state. Owned by its model; compute thread.
class airspeed_indicator : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(airspeed_indicator, qzuniverse, "airspeed_indicator");

    static qztype& GetType() { return qztype::Get<airspeed_indicator>(); }

    double GetIndicatedAirspeed() const; // m/s; 0 when TotalPressure is not above StaticPressure

private:
    qzgetinput<double> m_StaticPressure; // Pa
    qzgetinput<double> m_TotalPressure;  // Pa
};
