#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

// Pressure altimeter: the height of the standard atmosphere at StaticPressure, shifted by the pilot's setting
// (83.245 m per 1000 Pa above 101325 Pa). A gauge without state, normally fed by a pitot tube. Owned by its model;
// compute thread.
class altimeter : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(altimeter, qzuniverse, "altimeter");

    static qztype& GetType() { return qztype::Get<altimeter>(); }

    altimeter(); // AltimeterSetting holds 101325 Pa until a definition binds it

    double GetPressureAltitude() const; // m

private:
    qzgetinput<double> m_StaticPressure;   // Pa
    qzgetinput<double> m_AltimeterSetting; // Pa
};
