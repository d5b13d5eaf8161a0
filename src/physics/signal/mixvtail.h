#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

// V-tail mixer: elevator and rudder onto the two ruddervators, computed on every read, unclamped. Owned by its
// model; read on whichever thread reads its consumer.
class mixvtail : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(mixvtail, qzuniverse, "mixvtail");

    static qztype& GetType() { return qztype::Get<mixvtail>(); }

    double GetLeftOutput() const;  // elevator − rudder·RudderFactor
    double GetRightOutput() const; // elevator + rudder·RudderFactor

private:
    qzgetinput<double> m_ElevatorInput;
    qzgetinput<double> m_RudderInput;
    double m_RudderFactor = 1.0; // rudder share of each ruddervator
};
