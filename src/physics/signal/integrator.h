#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

// Signal block whose one continuous state integrates Input from InitialValue; the state travels with the model's
// snapshots, so a reset returns it to InitialValue. Owned by its model; compute thread.
class integrator : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(integrator, qzuniverse, "integrator");

    static qztype& GetType() { return qztype::Get<integrator>(); }

    integrator();

    void DescribeStates(int32_t* kinds) override; // one scalar state, driven by its own derivative
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override; // Input
    void Initialise() override;                                          // the state starts at InitialValue

    double GetOutput() const { return m_State; }

private:
    double m_State = 0.0;
    double m_InitialValue = 0.0;
    qzgetinput<double> m_Input;
};
