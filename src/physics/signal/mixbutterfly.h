#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

// Butterfly (crow) mixer of a glider: the brake command raises both ailerons' split and lowers both flaps on top
// of the aileron and flap commands, computed on every read, unclamped. Owned by its model; read on whichever
// thread reads its consumer.
class mixbutterfly : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(mixbutterfly, qzuniverse, "mixbutterfly");

    static qztype& GetType() { return qztype::Get<mixbutterfly>(); }

    double GetLeftAileronOutput() const;  // aileron − k·MixBrakeAileron
    double GetRightAileronOutput() const; // aileron + k·MixBrakeAileron
    double GetFlapOutput() const;         // flaps + k·MixBrakeFlap, both sides

    // Brake share k = 0.5 − 0.5·brake: 1 at full brake (−1), 0 at none (+1), 0.5 while the brake is unconnected.
    double GetBrakeShare() const;

private:
    qzgetinput<double> m_InputAileron;
    qzgetinput<double> m_InputFlaps;
    qzgetinput<double> m_InputBrake; // −1 full brake, +1 none
    double m_MixBrakeFlap = 1.0;     // flap travel at full brake
    double m_MixBrakeAileron = 1.0;  // aileron travel at full brake
};
