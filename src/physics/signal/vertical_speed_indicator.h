#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

// Pressure variometer: a capsule whose inner pressure s lags StaticPressure through a leak (one second at sea-level
// pressure); the pressure difference reads as vertical speed. Placing or resetting the model fills the capsule, so it
// starts at 0. Owned by its model; compute thread.
class vertical_speed_indicator : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(vertical_speed_indicator, qzuniverse, "vertical_speed_indicator");

    static qztype& GetType() { return qztype::Get<vertical_speed_indicator>(); }

    vertical_speed_indicator();

    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void Place(const qzvector3d& translation, const qzmatrix3d& rotation) override; // s = StaticPressure
    void AfterReset() override;                                                     // s = StaticPressure

    double GetVerticalSpeed() const; // m/s, positive climbing

    double GetCapsulePressure() const { return m_Capsule; }

private:
    qzgetinput<double> m_StaticPressure; // Pa
    double m_Capsule = 101325.0;         // s, Pa
};
