#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

// A stateless weighted sum of two inputs plus an offset, computed on every read of its output. Owned by
// its model; read on whichever thread reads its consumer.
class mixlinear : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(mixlinear, qzuniverse, "mixlinear");

    mixlinear() = default;
    ~mixlinear() override = default;

    double GetOutput() const;

private:
    qzgetinput<double> m_Input0; // a
    qzgetinput<double> m_Input1; // b
    double m_Weight0 = 0.5;
    double m_Weight1 = 0.5;
    double m_Offset = 0.0;
};
